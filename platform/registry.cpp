/*
 * Maps registry-style key paths and value names onto the sections and keys of one INI file in the
 * settings folder. Every operation opens the file afresh through IniFile and, when it changes
 * something, saves it again. No state is kept between calls, so each call sees what earlier calls
 * wrote.
 */
#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/profile.h"
#include "platform/textcodec.h"

namespace plat {

namespace {
std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable becomes empty text, which callers treat as absent.
  return v ? v : "";
}

// For keyPath "A\B", sections "a\b" and "A\B\C" match but "A\BC" does not, because the next
// character must be a backslash.
bool IsKeyOrBelow(std::string_view section, std::string_view keyPath) {
  if (EqualsNoCaseAscii(section, keyPath)) return true;
  return section.size() > keyPath.size() && section[keyPath.size()] == '\\' &&
         EqualsNoCaseAscii(section.substr(0, keyPath.size()), keyPath);
}
std::string& ProgramName() {
  // Created on first use, so it exists whenever ConfigDir first asks for it.
  static std::string name = "lumavane";
  return name;
}
}  // namespace

void SetConfigProgramName(std::string name) { ProgramName() = std::move(name); }

std::string ConfigDir() {
  std::string dir = FromEnv("LUMAVANE_CONFIG_DIR");
  if (dir.empty()) {
    if (std::string xdg = FromEnv("XDG_CONFIG_HOME"); !xdg.empty()) {
      dir = xdg + "/" + ProgramName();
    } else {
      std::string home = FromEnv("HOME");
      // With HOME unset or empty, the home folder comes from the current user's password entry. If
      // that also fails, home stays empty and the path becomes "/.config/" plus the program name.
      if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
      dir = home + "/.config/" + ProgramName();
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a failure shows when the store is written
  return dir;
}

std::string Registry::StorePath() { return ConfigDir() + "/registry.ini"; }

std::optional<std::string> Registry::GetValue(std::string_view keyPath, std::string_view name) {
  IniFile ini(StorePath());
  // Has tells a missing value apart from one stored as empty text.
  if (!ini.Has(keyPath, name)) return std::nullopt;
  return ini.Get(keyPath, name);
}

bool Registry::SetValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  IniFile ini(StorePath());
  // Save runs only if Set succeeded.
  return ini.Set(keyPath, name, value) && ini.Save();
}

bool Registry::DeleteValue(std::string_view keyPath, std::string_view name) {
  IniFile ini(StorePath());
  // A value that does not exist gives false, and the file is not rewritten.
  if (!ini.Has(keyPath, name)) return false;
  ini.DeleteKey(keyPath, name);
  return ini.Save();
}

bool Registry::DeleteKey(std::string_view keyPath) {
  IniFile ini(StorePath());
  bool found = false;
  for (const std::string& section : ini.Sections()) {
    if (IsKeyOrBelow(section, keyPath)) {
      ini.DeleteSection(section);
      found = true;
    }
  }
  // Nothing matched means false, and the file is not saved.
  return found && ini.Save();
}

bool Registry::KeyExists(std::string_view keyPath) {
  IniFile ini(StorePath());
  for (const std::string& section : ini.Sections())
    if (EqualsNoCaseAscii(section, keyPath)) return true;
  return false;
}

}  // namespace plat
