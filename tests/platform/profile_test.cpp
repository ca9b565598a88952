/*
 * Tests the INI profile functions against a file in a fresh temporary folder for each test. They
 * cover reading with LF and CR-LF endings and case-blind section and key lookup, integer parsing,
 * and writes that rewrite the file with CR-LF while keeping untouched lines. They also cover
 * deletes through IniFile and writes that refuse input or files they cannot handle. A second group
 * points the config-dir environment variable at a temporary folder to check App's integer and
 * hex-binary profile values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sstream>

#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the array must be writable and the folder
    // name is read back from it.
    char tmpl[] = "/tmp/luma_profile_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/Config.ini";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes in binary mode so the test's line endings reach the file unchanged.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::string dir_;
  std::string path_;
};

TEST_F(ProfileTest, ReadsLfAndCrLfAndFindsSectionsAndKeysWithoutRegardToCase) {
  // Values are trimmed on both sides and lines starting with ';' are comments. "Empty=" holds an
  // empty value, which is returned instead of the default.
  Put("; top\n[Report Set]\r\n  Title =  Fibre A  \r\n; Title=commented\nEmpty=\n[other]\nTitle=second\n");
  EXPECT_EQ(plat::GetPrivateProfileString("REPORT set", "title", "x", path_), "Fibre A");
  EXPECT_EQ(plat::GetPrivateProfileString("Report Set", "Empty", "x", path_), "");
  EXPECT_EQ(plat::GetPrivateProfileString("Report Set", "Missing", "dflt", path_), "dflt");
  EXPECT_EQ(plat::GetPrivateProfileString("Nowhere", "Title", "dflt", path_), "dflt");
  EXPECT_EQ(plat::GetPrivateProfileString("OTHER", "TITLE", "", path_), "second");

  plat::IniFile ini(path_);
  // Sections and keys come back in file order, with the case they were written with.
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Report Set", "other"}));
  EXPECT_EQ(ini.Keys("report set"), (std::vector<std::string>{"Title", "Empty"}));
}

TEST_F(ProfileTest, IntParsesLeadingDigitsAndFallsBackToTheDefault) {
  // GetPrivateProfileInt takes a leading sign and decimal digits and stops at the first other
  // character. So "12abc" gives 12 and "0x10" and "abc" give 0, while an empty value and a missing
  // key give the default 99.
  Put("[N]\na=42\nb= -7 \nc=+5\nd=12abc\ne=abc\nf=0x10\ng=\nh=-\n");
  struct Case { const char* key; int want; } cases[] = {
      {"a", 42}, {"b", -7}, {"c", 5}, {"d", 12}, {"e", 0}, {"f", 0}, {"g", 99}, {"h", 0}, {"missing", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::GetPrivateProfileInt("n", c.key, 99, path_), c.want) << c.key;
  // A file that does not exist gives the default.
  EXPECT_EQ(plat::GetPrivateProfileInt("n", "a", 99, dir_ + "/none.ini"), 99);
}

TEST_F(ProfileTest, WriteUpdatesInPlaceAppendsAndKeepsEverythingElse) {
  Put("; settings\n[First]\nAlpha = 1\n; about alpha\n\n[Second]\r\nBeta=2\n");
  EXPECT_TRUE(plat::WritePrivateProfileString("FIRST", "alpha", "9", path_));
  EXPECT_TRUE(plat::WritePrivateProfileString("first", "Gamma", "3", path_));
  EXPECT_TRUE(plat::WritePrivateProfileString("Third", "Key", "v", path_));
  EXPECT_TRUE(plat::WritePrivateProfileString("SECOND", "beta", "2", path_));
  // Every line is written back with CR-LF. Alpha keeps its place and key text. Gamma goes after
  // the section's last non-blank line, ahead of the blank line, and the new section Third is
  // appended at the end.
  EXPECT_EQ(Text(),
            "; settings\r\n[First]\r\nAlpha=9\r\n; about alpha\r\nGamma=3\r\n\r\n"
            "[Second]\r\nBeta=2\r\n[Third]\r\nKey=v\r\n");
}

TEST_F(ProfileTest, KeyTextIsKeptAsFirstWritten) {
  EXPECT_TRUE(plat::WritePrivateProfileString("ConfigReport", "TraceInfo", "1", path_));
  EXPECT_TRUE(plat::WritePrivateProfileString("CONFIGREPORT", "traceinfo", "0", path_));
  // The second write finds the section and key without regard to case but keeps the text of the
  // first.
  EXPECT_EQ(Text(), "[ConfigReport]\r\nTraceInfo=0\r\n");
}

TEST_F(ProfileTest, UnchangedLinesAreWrittenBackAsTheyWere) {
  Put("[ A ]\n  k = v  \n");
  EXPECT_TRUE(plat::WritePrivateProfileString("a", "n", "1", path_));
  // The line "  k = v  " is copied as it stands. Only the new key is written in the plain
  // key=value form.
  EXPECT_EQ(Text(), "[ A ]\r\n  k = v  \r\nn=1\r\n");
}

TEST_F(ProfileTest, DeletesKeysAndSections) {
  Put("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  plat::IniFile ini(path_);
  // Key lookup ignores case, so "X" removes "x" in section A.
  ini.DeleteKey("a", "X");
  ini.DeleteSection("b");
  EXPECT_FALSE(ini.Has("A", "x"));
  EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"A", "a"}));
  ini.DeleteSection("A");  // a duplicated section goes as a whole
  EXPECT_TRUE(ini.Sections().empty());
  ASSERT_TRUE(ini.Save());
  // Saving a profile with no sections writes an empty file.
  EXPECT_EQ(Text(), "");
}

TEST_F(ProfileTest, FailedWritesAreQuietAndChangeNothing) {
  const std::string missingFolder = dir_ + "/no/such/Config.ini";
  // A folder that does not exist is not created, and the write reports failure.
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", missingFolder));
  EXPECT_FALSE(fs::exists(dir_ + "/no"));

  // Text that would read back as other lines, sections or keys.
  struct Case { const char* section; const char* key; const char* value; } cases[] = {
      {"S", "", "v"}, {"S", "a=b", "v"}, {"S", "a\nb", "v"}, {"S", "[T]", "v"}, {"S", ";c", "v"},
      {"S", "k", "v\r\n[Ports]"}, {"S]x", "k", "v"}, {"S\n", "k", "v"},
  };
  // Each case holds an empty key, or puts '=', a line break, a bracket or a leading ';' where it
  // would change how the file reads back. Every such write is refused and no file is made.
  for (const auto& c : cases) EXPECT_FALSE(plat::WritePrivateProfileString(c.section, c.key, c.value, path_)) << c.key;
  EXPECT_FALSE(fs::exists(path_));

  // A file that is there but cannot be read is not replaced by one key.
  Put("[S]\nk=1\n");
  // Grows the file past 16 MiB (16 << 20 bytes plus one). At that size the write must fail and
  // leave the file's size as it was.
  fs::resize_file(path_, (size_t{16} << 20) + 1);
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "2", path_));
  EXPECT_EQ(fs::file_size(path_), (size_t{16} << 20) + 1);
  // The folder's first entry must be the settings file itself, so the failed write left no
  // temporary file before it.
  EXPECT_EQ(fs::directory_iterator(dir_)->path(), path_) << "no stray file left";
}

}  // namespace

// ---- The program profile's integers and binary values ----

#include "platform/app.h"
#include "platform/frames.h"  // the main-frame pointer needs the full type
#include "support/qt_application.h"

namespace {

// App's profile lives in the folder named by the environment variable, which is set here and then
// restored or unset at the end.
TEST(ProgramProfile, IntegersAndHexBinaryValues) {
  char tmpl[] = "/tmp/luma_profile_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const char* old = std::getenv("LUMAVANE_CONFIG_DIR");
  std::string saved = old ? old : "";
  ::setenv("LUMAVANE_CONFIG_DIR", tmpl, 1);
  {
    // App is scoped so it is destroyed before the variable is restored and the folder removed.
    plat::App app;
    app.SetProfileName("p.ini");
    EXPECT_EQ(app.GetProfileInt("S", "n", 7), 7);
    EXPECT_TRUE(app.WriteProfileInt("S", "n", -12));
    EXPECT_EQ(app.GetProfileInt("S", "n", 7), -12);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(app.GetProfileBinary("S", "b", &bytes));
    EXPECT_TRUE(app.WriteProfileBinary("S", "b", {0x00, 0x1F, 0xA0, 0xFF}));
    // Binary values are stored as two upper-case hex digits per byte: 00 1F A0 FF becomes
    // "001FA0FF".
    EXPECT_EQ(plat::GetPrivateProfileString("S", "b", "", app.ProfilePath()), "001FA0FF");
    ASSERT_TRUE(app.GetProfileBinary("S", "b", &bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x1F, 0xA0, 0xFF}));
    // An odd number of digits or a non-hex character makes the read fail.
    for (const char* bad : {"ABC", "0G", "zz"}) {
      plat::WritePrivateProfileString("S", "b", bad, app.ProfilePath());
      EXPECT_FALSE(app.GetProfileBinary("S", "b", &bytes)) << bad;
    }
    // An empty value reads back as a valid, empty byte list.
    plat::WritePrivateProfileString("S", "b", "", app.ProfilePath());
    ASSERT_TRUE(app.GetProfileBinary("S", "b", &bytes));
    EXPECT_TRUE(bytes.empty());
  }
  old ? ::setenv("LUMAVANE_CONFIG_DIR", saved.c_str(), 1) : ::unsetenv("LUMAVANE_CONFIG_DIR");
  std::filesystem::remove_all(tmpl);
}

// A settings file the user made read-only is left as it was, and the write
// says it failed. A file without any write bit is refused for root too, so
// this runs whoever runs the tests.
TEST_F(ProfileTest, AReadOnlySettingsFileIsNeverReplaced) {
  const std::string before = "[First]\r\nAlpha=1\r\n";
  Put(before);
  // Mode 0444 leaves no write bit for anyone.
  ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
  EXPECT_FALSE(plat::WritePrivateProfileString("First", "Alpha", "2", path_));
  EXPECT_FALSE(plat::WritePrivateProfileString("Second", "Beta", "3", path_));
  EXPECT_EQ(Text(), before);
  // The permissions stay 0444, so the file was not swapped for a new one with other modes.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms(0444));
  EXPECT_EQ(plat::GetPrivateProfileString("First", "Alpha", "", path_), "1");
}

}  // namespace
