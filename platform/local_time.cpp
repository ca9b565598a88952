#include "platform/local_time.h"

#include <locale.h>

#include <optional>

namespace plat {

namespace {

std::optional<std::tm>& FixedTime() {
  static std::optional<std::tm> fixed;
  return fixed;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

std::tm LocalTimeNow() {
  if (FixedTime()) return *FixedTime();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

std::string FormatTime(const char* format, const std::tm& t) {
  if (!format) return {};
  char buf[256];
  const size_t n = CLocale() ? strftime_l(buf, sizeof buf, format, &t, CLocale()) : std::strftime(buf, sizeof buf, format, &t);
  return std::string(buf, n);
}

FixedLocalTime::FixedLocalTime(const std::tm& t) { FixedTime() = t; }

FixedLocalTime::FixedLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  std::mktime(&t);  // fills in the day of the week and of the year
  FixedTime() = t;
}

FixedLocalTime::~FixedLocalTime() { FixedTime().reset(); }

}  // namespace plat
