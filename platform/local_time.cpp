/*
 * Reads the local clock as a broken-down record, or asks the installed hook instead; reading and
 * swapping the hook hold the same mutex.
 */
#include "platform/local_time.h"

#include <ctime>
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
}  // namespace

LocalTime GetLocalTime() {
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    if (Hook()) return Hook()();
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  // std::tm counts years from 1900 and months from 0, so both are shifted to calendar values here.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalTimeHook SetLocalTimeHook(LocalTimeHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  return std::exchange(Hook(), std::move(hook));
}

}  // namespace plat
