#pragma once
// The local time as a broken-down record, the way the system code reads the
// clock, with a hook that tests use to fix it.

#include <functional>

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

}  // namespace plat
