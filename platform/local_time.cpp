#include "platform/local_time.h"

#include <locale.h>

#include <mutex>
#include <utility>

namespace plat {

namespace {
std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
LocalTimeHook& Hook() {
  static LocalTimeHook hook;
  return hook;
}
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}
}  // namespace

LocalTime GetLocalTime() {
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    if (Hook()) return Hook()();
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTimeHook SetLocalTimeHook(LocalTimeHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  return std::exchange(Hook(), std::move(hook));
}

std::tm LocalTimeNow() {
  const LocalTime now = GetLocalTime();
  std::tm t{};
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  t.tm_isdst = -1;
  std::tm normalised = t;
  // Fills in the day of the week and of the year; the fields themselves
  // stay as the clock gave them.
  if (std::mktime(&normalised) != static_cast<std::time_t>(-1)) {
    t.tm_wday = normalised.tm_wday;
    t.tm_yday = normalised.tm_yday;
  }
  return t;
}

std::string FormatTime(const char* format, const std::tm& t) {
  if (!format) return {};
  char buf[256];
  const size_t n = CLocale() ? strftime_l(buf, sizeof buf, format, &t, CLocale()) : std::strftime(buf, sizeof buf, format, &t);
  return std::string(buf, n);
}

FixedLocalTime::FixedLocalTime(int year, int month, int day, int hour, int minute, int second) {
  const LocalTime fixed{year, month, day, hour, minute, second};
  previous_ = SetLocalTimeHook([fixed] { return fixed; });
}

FixedLocalTime::~FixedLocalTime() { SetLocalTimeHook(std::move(previous_)); }

}  // namespace plat
