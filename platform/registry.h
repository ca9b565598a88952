#pragma once
// The "registry": string values under case-insensitive key paths such as
// "HKEY_CURRENT_USER\software\VezAdez\Value", kept in an INI file in the
// program's settings folder.

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The settings folder of the running program: $LUMAVANE_CONFIG_DIR when set
// (tests), else $XDG_CONFIG_HOME/<program>, else ~/.config/<program>, where
// <program> is "lumavane" unless the program named itself. Created on first
// use.
std::string ConfigDir();
// Names the running program's settings folder ("lumapull"); call it first
// thing in main.
void SetConfigProgramName(std::string name);

class Registry {
public:
  static std::optional<std::string> GetValue(std::string_view keyPath, std::string_view name);
  static bool SetValue(std::string_view keyPath, std::string_view name, std::string_view value);
  static bool DeleteValue(std::string_view keyPath, std::string_view name);
  // Removes the key and every key below it.
  static bool DeleteKey(std::string_view keyPath);
  static bool KeyExists(std::string_view keyPath);
  // The file that holds the store.
  static std::string StorePath();
};

}  // namespace plat
