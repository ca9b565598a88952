#pragma once
// Header texts between the UI, which speaks UTF-8, and the fixed text
// fields of the trace records, which hold GBK bytes.

#include <cstring>
#include <string>
#include <string_view>

#include "platform/textcodec.h"

// The most bytes a record text holds before its terminator.
inline constexpr size_t kRecordTextBytes = 100;

// The longest start of GBK bytes that fits max bytes without splitting a
// two-byte character.
inline size_t GbkCut(std::string_view gbk, size_t max) {
  size_t i = 0;
  while (i < gbk.size()) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    const size_t len = b >= 0x81 && b <= 0xFE && i + 1 < gbk.size() ? 2 : 1;
    if (i + len > max) break;
    i += len;
  }
  return i;
}

template <size_t N>
std::string FromRecordText(const char (&field)[N]) {
  return plat::GbkToUtf8(std::string_view(field, strnlen(field, N)));
}

// Characters GBK cannot hold become '?'; the text is cut to at most
// kRecordTextBytes on a character boundary and terminated.
template <size_t N>
void ToRecordText(char (&field)[N], const std::string& utf8) {
  static_assert(N > kRecordTextBytes);
  const std::string gbk = plat::Utf8ToGbk(utf8);
  const size_t n = GbkCut(gbk, kRecordTextBytes);
  std::memcpy(field, gbk.data(), n);
  field[n] = '\0';
}
