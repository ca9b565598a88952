#pragma once
// Header texts of a trace record as the report pieces show them.

#include <cstddef>
#include <string>

#include "document/record_text.h"

// The first n characters of a UTF-8 text.
inline std::string FirstUtf8Chars(const std::string& text, size_t n) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == n) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

// A record text as shown: its GBK bytes up to the terminator or the end of
// the field, whichever comes first, in UTF-8, at most 100 characters. A
// field without a terminator is never read past its end.
template <size_t N>
std::string RecordFieldText(const char (&field)[N]) {
  return FirstUtf8Chars(FromRecordText(field), 100);
}
