#pragma once
// The UI text table: every text the program composes at run time, by index,
// in an English and a Chinese column. All texts are UTF-8.

#include <string>

// Entries 0 to 333 are the original table; the program's own messages
// follow.
inline constexpr int kUiTextCount = 336;

// Pair i: English at 2i, Chinese at 2i + 1.
extern std::string g_uiTextPairs[2 * kUiTextCount];
// The selected column.
extern std::string g_uiText[kUiTextCount];

// Fills g_uiTextPairs from the program's constant texts.
void InitLanguageStrings();
// 0 English, 1 Chinese: copies the column into g_uiText.
void SelectLanguage(int language);

