/*
 * Tests the platform file dialog. ParseFileFilters splits a "description|patterns|...||" string
 * into FileFilter entries, and MatchesFileFilter tests one name against one entry.
 * FileDialog::DoModal hands the parsed request to the handler set by SetFileDialogHandler and
 * reports its answer through GetPathName, GetFileName and GetFilterIndex. Without a handler, the
 * dialog counts as cancelled.
 */
#include "platform/filedialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace {

using plat::FileFilter;

struct ParseCase {
  const char* filter;
  std::vector<FileFilter> expected;
};

// Each ParseCase is one filter string and the entries it must yield, in order.
class FileDialogParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FileDialogParse, SplitsDescriptionsAndPatterns) {
  const ParseCase& c = GetParam();
  std::vector<FileFilter> got = plat::ParseFileFilters(c.filter);
  ASSERT_EQ(got.size(), c.expected.size()) << c.filter;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].description, c.expected[i].description) << c.filter << " #" << i;
    EXPECT_EQ(got[i].patterns, c.expected[i].patterns) << c.filter << " #" << i;
  }
}

// A description with no pattern after it yields no entry. Patterns split at ';' lose the blanks on
// both sides.
INSTANTIATE_TEST_SUITE_P(
    FileDialog, FileDialogParse,
    ::testing::Values(
        ParseCase{"BellCore Files(*.sor)|*.sor|BMP (*.BMP)|*.BMP||",
                  {{"BellCore Files(*.sor)", {"*.sor"}}, {"BMP (*.BMP)", {"*.BMP"}}}},
        // Blanks before a pattern are not part of it.
        ParseCase{"OTDR Files(*.sor)| *.sor|所有(*.*)| *.*||",
                  {{"OTDR Files(*.sor)", {"*.sor"}}, {"所有(*.*)", {"*.*"}}}},
        ParseCase{"Traces|*.sor; *.trc ;*.SOR||", {{"Traces", {"*.sor", "*.trc", "*.SOR"}}}},
        // No closing "||", and a description left without a pattern.
        ParseCase{"Image Files (*.Bmp)|*.Bmp", {{"Image Files (*.Bmp)", {"*.Bmp"}}}},
        ParseCase{"A|*.a|Dangling", {{"A", {"*.a"}}}},
        // What follows the closing "||" is not read.
        ParseCase{"A|*.a||B|*.b||", {{"A", {"*.a"}}}},
        ParseCase{"", {}}));

TEST(FileDialogMatch, PatternsIgnoreCaseAndAnchorAtBothEnds) {
  const FileFilter bmp{"BMP", {"*.BMP"}};
  const FileFilter sor{"sor", {"*.sor"}};
  // "*.*" also takes "README", which has no dot. "*.sor" must match to the end of the name, so
  // "a.sor.bak" and "sor" fail.
  const FileFilter all{"all", {"*.*"}};
  // '?' stands for exactly one character, so "tr?ce.*" takes "TRACE.sor" but not "trce.sor".
  const FileFilter q{"q", {"tr?ce.*"}};
  struct {
    const FileFilter& f;
    const char* name;
    bool match;
  } cases[] = {
      {bmp, "graph.bmp", true},    {bmp, "graph.Bmp", true},       {bmp, "graph.BMP", true},
      {bmp, "graph.bmpx", false},  {sor, "A.SOR", true},           {sor, "a.sor.bak", false},
      {sor, "sor", false},         {sor, ".sor", true},            {all, "README", true},
      {all, "a.b.c", true},        {q, "TRACE.sor", true},         {q, "trce.sor", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::MatchesFileFilter(c.f, c.name), c.match) << c.name;
}

TEST(FileDialogMatch, AnyPatternOfTheFilterWillDo) {
  const FileFilter traces{"t", {"*.sor", "*.trc"}};
  EXPECT_TRUE(plat::MatchesFileFilter(traces, "x.TRC"));
  EXPECT_FALSE(plat::MatchesFileFilter(traces, "x.bmp"));
  // An entry with no patterns matches nothing.
  EXPECT_FALSE(plat::MatchesFileFilter(FileFilter{"none", {}}, "x.sor"));
}

class FileDialogRun : public ::testing::Test {
protected:
  // The handler is cleared after each test, because the lambdas below capture locals of the test
  // body.
  ~FileDialogRun() override { plat::SetFileDialogHandler(nullptr); }
};

TEST_F(FileDialogRun, WithoutAHandlerTheChooserIsCancelled) {
  plat::SetFileDialogHandler(nullptr);
  plat::FileDialog dlg(false, "sor", "x", plat::OFN_OVERWRITEPROMPT, "A|*.a||");
  // A cancelled dialog reports an empty path and filter index 0.
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.GetPathName(), "");
  EXPECT_EQ(dlg.GetFilterIndex(), 0);
}

TEST_F(FileDialogRun, HandlerSeesTheRequestAndItsAnswerComesBackUnchanged) {
  plat::FileDialogRequest seen;
  plat::SetFileDialogHandler([&seen](const plat::FileDialogRequest& r) {
    seen = r;
    // The answer's filter index 2 and its path without extension both come back exactly.
    return plat::FileDialogAnswer{true, "/data/Trace", 2};
  });
  plat::FileDialog dlg(false, "sor", "start", plat::OFN_OVERWRITEPROMPT, "BellCore Files(*.sor)|*.sor|BMP (*.BMP)|*.BMP||");
  ASSERT_EQ(dlg.DoModal(), plat::IDOK);
  EXPECT_FALSE(seen.open);
  EXPECT_EQ(seen.defaultExt, "sor");
  EXPECT_EQ(seen.fileName, "start");
  EXPECT_EQ(seen.flags, plat::OFN_OVERWRITEPROMPT);
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[1].patterns, std::vector<std::string>{"*.BMP"});
  // No suffix is added, although a default extension was given.
  EXPECT_EQ(dlg.GetPathName(), "/data/Trace");
  // GetFileName is the last component of the answered path.
  EXPECT_EQ(dlg.GetFileName(), "Trace");
  EXPECT_EQ(dlg.GetFilterIndex(), 2);
}

TEST_F(FileDialogRun, ACancelledAnswerLeavesNothingBehind) {
  plat::SetFileDialogHandler([](const plat::FileDialogRequest&) {
    // A cancelled answer's path and index are dropped, so DoModal gives IDCANCEL and the getters
    // return "" and 0.
    return plat::FileDialogAnswer{false, "/stale/path", 1};
  });
  plat::FileDialog dlg(true, "", "", 0, "A|*.a||");
  EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(dlg.GetPathName(), "");
  EXPECT_EQ(dlg.GetFilterIndex(), 0);
}

}  // namespace
