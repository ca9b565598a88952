#pragma once
// Header texts between the UI, which speaks UTF-8, and the fixed text
// fields of the trace records, which hold GBK bytes.

#include <cstring>
#include <string>
#include <string_view>

#include "document/sor_record.h"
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

// A header text of a .sor record that the person sets (cable ID, fibre ID,
// the two locations, operator): stored as above, and from then on written
// from its field rather than as the file held it.
inline void SetSorHeaderText(SorRecord& rec, SorHeaderText which, const std::string& utf8) {
  switch (which) {
    case kHeaderCableId: ToRecordText(rec.gen.CableID, utf8); break;
    case kHeaderFiberId: ToRecordText(rec.gen.FiberID, utf8); break;
    case kHeaderOrigLocation: ToRecordText(rec.gen.origLocation, utf8); break;
    case kHeaderTermLocation: ToRecordText(rec.gen.termLocation, utf8); break;
    case kHeaderOperator: ToRecordText(rec.gen.operatorName, utf8); break;
    default: return;  // no one sets the others
  }
  rec.source.textLength[which] = 0;
}
