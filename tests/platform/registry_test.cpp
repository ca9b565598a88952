/*
 * Tests the registry emulation, which is kept as an INI file in the config folder. It covers
 * values that are set, read and deleted under key paths matched without regard to case, and
 * deleting a key together with its subkeys. It also covers how the config folder is chosen from
 * the environment and created, and the refusal to replace a read-only store. RegistryTest makes a
 * temporary folder and points the config-dir variable at a subfolder through ScopedEnv, which
 * restores the old value when destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
  // Saves the old value before changing it. A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Puts back the saved value, or unsets the variable if it had none.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  // Points at the caller's string, which must outlive this object. The tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/luma_registry_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The c_str temporary only has to last through the constructor, because setenv copies the
    // value.
    env_.emplace("LUMAVANE_CONFIG_DIR", (dir_ + "/cfg/lumavane").c_str());
  }
  void TearDown() override {
    // The variable is restored before the folder is removed.
    env_.reset();
    fs::remove_all(dir_);
  }

  std::string dir_;
  std::optional<ScopedEnv> env_;
};

constexpr const char* kUnitKey = "HKEY_CURRENT_USER\\software\\VezAdez\\Value";

TEST_F(RegistryTest, SetGetAndDeleteValuesUnderCaseInsensitivePaths) {
  // The store is registry.ini inside the config folder.
  EXPECT_EQ(plat::Registry::StorePath(), dir_ + "/cfg/lumavane/registry.ini");
  EXPECT_FALSE(plat::Registry::GetValue(kUnitKey, "Unit").has_value());
  EXPECT_FALSE(plat::Registry::KeyExists(kUnitKey));

  ASSERT_TRUE(plat::Registry::SetValue(kUnitKey, "Unit", "kft"));
  EXPECT_EQ(plat::Registry::GetValue("hkey_current_user\\SOFTWARE\\vezadez\\value", "UNIT"), "kft");
  EXPECT_TRUE(plat::Registry::KeyExists("HKEY_CURRENT_USER\\Software\\VezAdez\\Value"));
  // The parent of a key that holds values does not exist on its own.
  EXPECT_FALSE(plat::Registry::KeyExists("HKEY_CURRENT_USER\\Software\\VezAdez"));
  ASSERT_TRUE(plat::Registry::SetValue(kUnitKey, "unit", "mi"));

  std::ifstream in(plat::Registry::StorePath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The section and key keep the case of their first write. Only the value changes.
  EXPECT_EQ(text.str(), "[HKEY_CURRENT_USER\\software\\VezAdez\\Value]\r\nUnit=mi\r\n");

  EXPECT_TRUE(plat::Registry::DeleteValue(kUnitKey, "UNIT"));
  EXPECT_FALSE(plat::Registry::GetValue(kUnitKey, "Unit").has_value());
  EXPECT_FALSE(plat::Registry::DeleteValue(kUnitKey, "Unit"));
  EXPECT_TRUE(plat::Registry::KeyExists(kUnitKey)) << "deleting a value keeps its key";
  // An empty value name is refused.
  EXPECT_FALSE(plat::Registry::SetValue(kUnitKey, "", "x"));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtreeAndNothingElse) {
  // "HKCU\\Apple" starts with the text "HKCU\\App" but is not under that key, so deleting App must
  // leave it alone.
  for (const char* key : {"HKCU\\App", "HKCU\\App\\Sub", "HKCU\\App\\Sub\\Deep", "HKCU\\Apple", "HKCU\\Other"})
    ASSERT_TRUE(plat::Registry::SetValue(key, "v", key));
  EXPECT_TRUE(plat::Registry::DeleteKey("hkcu\\APP"));
  for (const char* gone : {"HKCU\\App", "HKCU\\App\\Sub", "HKCU\\App\\Sub\\Deep"})
    EXPECT_FALSE(plat::Registry::KeyExists(gone)) << gone;
  EXPECT_EQ(plat::Registry::GetValue("HKCU\\Apple", "v"), "HKCU\\Apple");
  EXPECT_EQ(plat::Registry::GetValue("HKCU\\Other", "v"), "HKCU\\Other");
  // Deleting a key that is already gone returns false.
  EXPECT_FALSE(plat::Registry::DeleteKey("HKCU\\App"));
}

TEST_F(RegistryTest, ConfigDirFollowsTheEnvironmentAndIsCreated) {
  // The override variable names the folder directly, and ConfigDir creates it.
  EXPECT_EQ(plat::ConfigDir(), dir_ + "/cfg/lumavane");
  EXPECT_TRUE(fs::is_directory(dir_ + "/cfg/lumavane"));

  // Without the override, a subfolder of XDG_CONFIG_HOME is used. Without that as well,
  // HOME/.config is used.
  ScopedEnv noOverride("LUMAVANE_CONFIG_DIR", nullptr);
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", (dir_ + "/xdg").c_str());
    EXPECT_EQ(plat::ConfigDir(), dir_ + "/xdg/lumavane");
    EXPECT_TRUE(fs::is_directory(dir_ + "/xdg/lumavane"));
  }
  ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", (dir_ + "/home").c_str());
  EXPECT_EQ(plat::ConfigDir(), dir_ + "/home/.config/lumavane");
  EXPECT_TRUE(fs::is_directory(dir_ + "/home/.config/lumavane"));
}

// The store made read-only keeps what it holds: a setting that cannot be
// kept says so. (A file without any write bit is refused for root too.)
TEST_F(RegistryTest, AReadOnlyStoreIsNeverReplaced) {
  ASSERT_TRUE(plat::Registry::SetValue(kUnitKey, "Unit", "kft"));
  const std::string store = plat::Registry::StorePath();
  // Mode 0444 leaves no write bit, so even root is refused.
  ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
  EXPECT_FALSE(plat::Registry::SetValue(kUnitKey, "Unit", "mi"));
  // DeleteKey fails as well, and the stored value is still there.
  EXPECT_FALSE(plat::Registry::DeleteKey(kUnitKey));
  EXPECT_EQ(plat::Registry::GetValue(kUnitKey, "Unit"), "kft");
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms(0444));
}

}  // namespace
