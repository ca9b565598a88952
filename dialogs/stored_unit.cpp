#include "dialogs/stored_unit.h"

#include <cstddef>
#include <optional>

#include "platform/registry.h"

namespace {

constexpr size_t kUnitBufferBytes = 10;

}  // namespace

std::string ReadStoredUnit() {
  std::optional<std::string> unit = plat::Registry::GetValue(kUnitKey, kUnitValue);
  // A value that does not fit the buffer with its terminator is not read.
  if (!unit || unit->size() + 1 > kUnitBufferBytes) return "km";
  return unit->substr(0, unit->find('\0'));
}
