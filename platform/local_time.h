#pragma once
// The local time as a broken-down record, the way the system code reads the
// clock, with a hook that tests use to fix it; and its C-locale text, as
// printed pages show it.

#include <ctime>
#include <functional>
#include <string>

namespace plat {

struct LocalTime {
  int year = 0;    // e.g. 2012
  int month = 0;   // 1-12
  int day = 0;     // 1-31
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
  int second = 0;  // 0-60
};

LocalTime GetLocalTime();

// Installs a clock and returns the one it replaces; an empty one restores
// the system clock.
using LocalTimeHook = std::function<LocalTime()>;
LocalTimeHook SetLocalTimeHook(LocalTimeHook hook);

// GetLocalTime() as the C library's record, day of the week and of the
// year filled in.
std::tm LocalTimeNow();

// strftime of t in the C locale, whatever the process locale is. An empty
// result (an empty format, or a text longer than 255 bytes) gives "".
std::string FormatTime(const char* format, const std::tm& t);

// Test hook: the clock stands at the given time while this lives.
class FixedLocalTime {
public:
  // year (four digits), month 1..12, day, hour, minute, second.
  FixedLocalTime(int year, int month, int day, int hour, int minute, int second);
  ~FixedLocalTime();
  FixedLocalTime(const FixedLocalTime&) = delete;
  FixedLocalTime& operator=(const FixedLocalTime&) = delete;

private:
  LocalTimeHook previous_;
};

}  // namespace plat
