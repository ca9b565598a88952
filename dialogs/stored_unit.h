#pragma once
// The length unit the program last saved, as the next start and the Length
// Unit dialog read it.

#include <string>

// The registry key and value that hold the unit name ("km", "kft", "mi").
inline constexpr const char* kUnitKey = "HKEY_CURRENT_USER\\software\\VezAdez\\Value";
inline constexpr const char* kUnitValue = "Unit";

// The stored unit name; "km" when nothing is stored or the value does not
// fit the 10-byte buffer it is read into (its terminator included).
std::string ReadStoredUnit();
