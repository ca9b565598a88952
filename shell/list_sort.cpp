#include "shell/list_sort.h"

#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "dialogs/sort_strings.h"

namespace {

int Order(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The integer a text starts with, as strtol reads it; 0 when none.
long long ReadInteger(const std::string& s) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return 0;
  return v;
}

// The number a text starts with, read in the C locale as strtod reads it
// (so "3.5 dB" is 3.5); a text that starts with no finite number counts
// as 0.
double ReadFloat(const std::string& s) {
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  char* end = nullptr;
  const double v = ::strtod_l(s.c_str(), &end, cLocale);
  return end != s.c_str() && std::isfinite(v) ? v : 0;
}

// Type 4 and 6: numeric only for two non-zero, different integers whose
// "%ld" text is as long as the text itself.
bool ReadsBackAsNumber(const std::string& s, long long* value) {
  const long long v = ReadInteger(s);
  if (v == 0) return false;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  *value = v;
  return std::strlen(buf) == s.size();
}

int CompareText(const std::string& a, const std::string& b) {
  const int r = std::strcmp(a.c_str(), b.c_str());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) { return CompareStringsNoCase(a, b); }

SortDateValue ParseSortDate(const std::string& text) {
  const QLocale locale;
  const QString s = QString::fromStdString(text).trimmed();
  QDateTime dt = locale.toDateTime(s, QLocale::ShortFormat);
  if (!dt.isValid()) dt = locale.toDateTime(s, QLocale::LongFormat);
  if (!dt.isValid()) {
    QDate d = locale.toDate(s, QLocale::ShortFormat);
    if (!d.isValid()) d = locale.toDate(s, QLocale::LongFormat);
    if (d.isValid()) dt = QDateTime(d, QTime(0, 0), Qt::UTC);
  }
  if (!dt.isValid()) return {};
  // Wall-clock days: the time zone of the text plays no part.
  const QDateTime utc(dt.date(), dt.time(), Qt::UTC);
  return {static_cast<double>(utc.toMSecsSinceEpoch()) / 86400000.0, true};
}

int CompareSortDates(const SortDateValue& a, const SortDateValue& b) {
  if (a.days < b.days) return -1;
  if (a.days > b.days) return 1;
  if (a.valid == b.valid) return 0;
  return a.valid ? 1 : -1;  // invalid first
}

int CompareSortTexts(int type, const std::string& a, const std::string& b) {
  switch (type) {
    case kSortNone:
      return 0;
    case kSortInteger:
      return Order(ReadInteger(a), ReadInteger(b));
    case kSortFloat: {
      const double d = ReadFloat(a) - ReadFloat(b);
      if (std::fabs(d) < 1) return 0;
      return d < 0 ? -1 : 1;
    }
    case kSortNumberOrText:
    case kSortNumberOrTextNoCase: {
      long long x = 0, y = 0;
      if (ReadsBackAsNumber(a, &x) && ReadsBackAsNumber(b, &y) && x != y) return x < y ? -1 : 1;
      return type == kSortNumberOrText ? CompareText(a, b) : CompareNoCase(a, b);
    }
    case kSortTextNoCase:
      return CompareNoCase(a, b);
    case kSortDateTime:
      return CompareSortDates(ParseSortDate(a), ParseSortDate(b));
    case kSortText:
    default:
      return CompareText(a, b);
  }
}
