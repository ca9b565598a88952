#include <gtest/gtest.h>

#include "shell/ui_text.h"

TEST(UiText, SelectLanguageRejectsOtherColumns) {
  InitLanguageStrings();
  SelectLanguage(0);
  std::string before = g_uiText[80];
  SelectLanguage(2);
  EXPECT_EQ(g_uiText[80], before);
}
