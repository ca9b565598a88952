#pragma once
// Record texts stay 8-bit GBK bytes; they are converted to UTF-8 only where
// they meet the UI, XML or drawing, and back where the user typed them.

#include <string>
#include <string_view>

namespace plat {

// Bytes that are not valid GBK become U+FFFD; conversion never fails.
std::string GbkToUtf8(std::string_view gbk);

// Characters that GBK cannot hold become '?'; invalid UTF-8 bytes too.
std::string Utf8ToGbk(std::string_view utf8);

// ASCII-only lower-casing, for UTF-8 texts and paths (UTF-8 never puts an
// ASCII byte inside a multi-byte character, so other characters are left
// exactly as they are). Not for GBK bytes, whose second byte can be a letter.
std::string AsciiLower(std::string_view s);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool EndsWith(std::string_view s, std::string_view tail);
bool EndsWithNoCaseAscii(std::string_view s, std::string_view tail);

}  // namespace plat
