// The small services printed pages need: the file-name part of a path, the
// wall clock with its test hook, and its C-locale formatting.

#include <gtest/gtest.h>

#include <clocale>

#include "platform/local_time.h"
#include "platform/path_name.h"
#include "platform/print_info.h"

namespace {

TEST(PathName, CutsAfterTheLastSeparatorOnlyPastTheFirstCharacter) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/data/run1/a.sor", "a.sor"},
      {"C:\\OTDR\\b.trc", "b.trc"},
      {"dir\\sub/c.sor", "c.sor"},  // whichever separator comes last
      {"dir/sub\\c.sor", "c.sor"},
      {"plain.sor", "plain.sor"},
      {"/root.sor", "/root.sor"},  // a separator at position 0 keeps the path
      {"\\x.sor", "\\x.sor"},
      {"dir/", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::NameAfterLastSeparator(c.path), c.name) << c.path;
}

TEST(LocalTime, FixedClockFormatsInTheCLocaleWhateverTheProcessLocale) {
  plat::FixedLocalTime fixed(2026, 3, 4, 5, 6, 7);
  EXPECT_EQ(plat::GetLocalTime().day, 4);
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; the C locale must win either way
  EXPECT_EQ(plat::FormatTime("%Y-%m-%d %H:%M:%S   ", plat::LocalTimeNow()), "2026-03-04 05:06:07   ");
  EXPECT_EQ(plat::FormatTime("%a %b", plat::LocalTimeNow()), "Wed Mar");
  std::setlocale(LC_ALL, "C");
}

TEST(LocalTime, RealClockReturnsWhenNotFixed) {
  const std::tm t = plat::LocalTimeNow();
  EXPECT_GE(t.tm_year + 1900, 2024);
  EXPECT_EQ(plat::FormatTime("", t), "");
  EXPECT_EQ(plat::FormatTime(nullptr, t), "");
}

TEST(PrintInfo, HoldsThePageRange) {
  plat::PrintInfo info;
  info.m_rectDraw = {0, 0, 779, -1136};
  info.SetMaxPage(3);
  info.m_nCurPage = 2;
  EXPECT_EQ(info.GetMaxPage(), 3);
  EXPECT_EQ(info.GetMinPage(), 1);
  EXPECT_EQ(info.m_rectDraw.Width(), 779);
  EXPECT_FALSE(info.m_bPreview);
}

}  // namespace
