/*
 * Checks the two-column UI text table. InitLanguageStrings fills the pairs, SelectLanguage copies
 * one column into g_uiText, and entry i's second-column text is g_uiTextPairs[2 * i + 1]. The
 * tests pin English texts exactly, switch to the Chinese column and check that the other texts
 * change while keeping their line breaks and padded endings, and that switching back restores
 * English exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "shell/ui_text.h"

// Column 2 is outside the table's two columns, so entry 80 keeps the English text that column 0
// put there.
TEST(UiText, SelectLanguageRejectsOtherColumns) {
  InitLanguageStrings();
  SelectLanguage(0);
  std::string before = g_uiText[80];
  SelectLanguage(2);
  EXPECT_EQ(g_uiText[80], before);
}

namespace {

class UiTextTable : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLanguageStrings();
    SelectLanguage(0);
  }

  // A copy is needed because SelectLanguage overwrites g_uiText.
  static std::array<std::string, kUiTextCount> Snapshot() {
    std::array<std::string, kUiTextCount> copy;
    for (int i = 0; i < kUiTextCount; ++i) copy[i] = g_uiText[i];
    return copy;
  }

  // The texts that read the same in both languages.
  const std::set<int> shared_ = {18, 27, 42, 67, 215, 285};
};

TEST_F(UiTextTable, EnglishColumnKeepsTextsExactly) {
  struct Case {
    int index;
    const char* text;
  };
  const Case cases[] = {
      {80, "Trace"},
      {1, "Can't find file !"},
      {268, "Apply"},
      {7, "Range:                  "},
      {156, "Measure Date   = "},
      {9, "CRC in file wrong!\nContinue please click 'Yes',or Cancel please click 'No'"},
      {52, "Event number more than "},
      {49, "Date points morn than 64000 !"},
      {19, " Files, Now Receiving No. "},
      {177, "Loc.["},
      {154, "\nOTDR Corvanta Output Data\n\n"},
      {203, ""},
      {204, ""},
      {205, ""},
      {206, ""},
      {207, ""},
      {208, ""},
      {209, ""},
      {210, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(g_uiText[c.index], c.text) << "entry " << c.index;
  }
  // The never-assigned entries are empty in the Chinese column as well.
  for (int i : {203, 204, 205, 206, 207, 208, 209, 210}) {
    EXPECT_TRUE(g_uiTextPairs[2 * i + 1].empty()) << "entry " << i;
  }
}

TEST_F(UiTextTable, ChineseColumnReplacesEveryTranslatableText) {
  const auto english = Snapshot();
  SelectLanguage(1);
  // Empty English stays empty, the six shared entries stay identical, and every other entry must
  // be non-empty and different.
  for (int i = 0; i < kUiTextCount; ++i) {
    if (english[i].empty()) {
      EXPECT_TRUE(g_uiText[i].empty()) << "entry " << i;
    } else if (shared_.count(i)) {
      EXPECT_EQ(g_uiText[i], english[i]) << "entry " << i;
    } else {
      EXPECT_FALSE(g_uiText[i].empty()) << "entry " << i;
      EXPECT_NE(g_uiText[i], english[i]) << "entry " << i;
    }
  }
}

TEST_F(UiTextTable, ChineseColumnKeepsLayoutEndingsAndLineBreaks) {
  const auto english = Snapshot();
  SelectLanguage(1);
  for (int i = 0; i < kUiTextCount; ++i) {
    EXPECT_EQ(std::count(g_uiText[i].begin(), g_uiText[i].end(), '\n'),
              std::count(english[i].begin(), english[i].end(), '\n'))
        << "entry " << i;
  }
  // Padded column labels and the labels that a unit and "]" complete.
  for (int first_last[][2] = {{4, 8}, {156, 173}, {175, 184}}; auto [first, last] : first_last) {
    for (int i = first; i <= last; ++i) {
      ASSERT_FALSE(g_uiText[i].empty()) << "entry " << i;
      EXPECT_EQ(g_uiText[i].back(), english[i].back()) << "entry " << i;
    }
  }
  // Entry 19's English, " Files, Now Receiving No. ", starts and ends with a space; entries 19 and
  // 201 must keep both spaces in Chinese.
  for (int i : {19, 201}) {
    EXPECT_EQ(g_uiText[i].front(), ' ') << "entry " << i;
    EXPECT_EQ(g_uiText[i].back(), ' ') << "entry " << i;
  }
}

TEST_F(UiTextTable, SwitchingBackRestoresEnglishExactly) {
  const auto english = Snapshot();
  SelectLanguage(1);
  SelectLanguage(0);
  for (int i = 0; i < kUiTextCount; ++i) EXPECT_EQ(g_uiText[i], english[i]) << "entry " << i;
  EXPECT_EQ(g_uiText[80], "Trace");
}

}  // namespace
