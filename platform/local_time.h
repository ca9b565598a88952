#pragma once
// The wall clock as printed pages show it: local broken-down time and its
// C-locale text. While a FixedLocalTime lives, "now" is the time it holds,
// so that tests and golden pages do not depend on the real clock.

#include <ctime>
#include <string>

namespace plat {

// The local time now (or the fixed one).
std::tm LocalTimeNow();

// strftime of t in the C locale, whatever the process locale is. An empty
// result (an empty format, or a text longer than 255 bytes) gives "".
std::string FormatTime(const char* format, const std::tm& t);

// Test hook: fixes LocalTimeNow() for its lifetime. Not nestable.
class FixedLocalTime {
public:
  explicit FixedLocalTime(const std::tm& t);
  // year (four digits), month 1..12, day, hour, minute, second.
  FixedLocalTime(int year, int month, int day, int hour, int minute, int second);
  ~FixedLocalTime();
  FixedLocalTime(const FixedLocalTime&) = delete;
  FixedLocalTime& operator=(const FixedLocalTime&) = delete;
};

}  // namespace plat
