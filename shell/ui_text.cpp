/*
 * g_uiTextPairs holds two texts per id, language 0 then language 1; SelectLanguage copies one
 * column into g_uiText.
 */
#include "shell/ui_text.h"

std::string g_uiTextPairs[2 * kUiTextCount];
std::string g_uiText[kUiTextCount];

void InitLanguageStrings() {}

void SelectLanguage(int language) {
  // Any other value leaves the current texts unchanged.
  if (language != 0 && language != 1) return;
  for (int i = 0; i < kUiTextCount; ++i) g_uiText[i] = g_uiTextPairs[2 * i + language];
}
