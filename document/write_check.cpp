/*
 * Keeps one process-wide image hook in a function-local static; SetBuiltImageHook swaps it,
 * PassToBuiltImageHook calls it only when set.
 */
#include "document/write_check.h"

#include <utility>

namespace {

BuiltImageHook& Hook() {
  static BuiltImageHook hook;
  return hook;
}

}  // namespace

BuiltImageHook SetBuiltImageHook(BuiltImageHook hook) { return std::exchange(Hook(), std::move(hook)); }

void PassToBuiltImageHook(uint8_t* image, uint32_t length) {
  if (Hook()) Hook()(image, length);
}
