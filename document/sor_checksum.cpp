#include "document/sor_checksum.h"

#include <array>
#include <vector>

#include "document/sor_record.h"
#include "platform/fileio.h"
#include "platform/textcodec.h"

namespace {

constexpr uint32_t kMinCheckedLength = 300;
constexpr uint32_t kMinTraceFile = 200;

// Slicing-by-8 tables for the MSB-first CRC: kTables[k][x] is the CRC
// register contribution of byte x followed by k zero bytes.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables MakeTables() {
  CrcTables t{};
  for (unsigned x = 0; x < 256; ++x) {
    uint16_t c = static_cast<uint16_t>(x << 8);
    for (int b = 0; b < 8; ++b) c = static_cast<uint16_t>((c & 0x8000) ? (c << 1) ^ 0x1021 : (c << 1));
    t[0][x] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (unsigned x = 0; x < 256; ++x) {
      uint16_t p = t[k - 1][x];
      t[k][x] = static_cast<uint16_t>((p << 8) ^ t[0][p >> 8]);
    }
  return t;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

uint16_t SorCrc16(const uint8_t* bytes, uint32_t count) {
  uint16_t crc = 0xFFFF;
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* p = bytes + i;
    crc = static_cast<uint16_t>(kTables[7][p[0] ^ (crc >> 8)] ^ kTables[6][p[1] ^ (crc & 0xFF)] ^
                                kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; i < count; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][(crc >> 8) ^ bytes[i]]);
  return crc;
}

bool SorChecksumOk(const uint8_t* bytes, uint32_t length) {
  if (length < kMinCheckedLength) return false;
  uint16_t stored = static_cast<uint16_t>(bytes[length - 2] | (bytes[length - 1] << 8));
  // Writers differ in what the value covers: this program's (and many
  // instruments') the bytes before the "Cksum" name, other instruments'
  // every byte before the value itself. The second range only carries the
  // first on by the name's six bytes.
  uint16_t crc = SorCrc16(bytes, length - 8);
  if (crc == stored) return true;
  for (uint32_t i = length - 8; i < length - 2; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kTables[0][(crc >> 8) ^ bytes[i]]);
  return crc == stored;
}

bool SorHasMapBlock(const uint8_t* bytes, uint32_t length) {
  if (length < kMinCheckedLength) return false;
  return bytes[0] == 'M' && bytes[1] == 'a' && bytes[2] == 'p';
}

bool IsValidTraceFile(const std::string& path) {
  int64_t size = plat::FileSize(path);
  if (size < kMinTraceFile || size > kSorFileBufSize) return false;
  std::vector<uint8_t> buf;
  if (plat::ReadWholeFile(path, kSorFileBufSize, buf) != plat::ReadResult::Ok) return false;
  if (buf.size() < kMinTraceFile) return false;

  std::string lower = plat::AsciiLower(path);
  if (lower.size() < 3) return false;
  std::string kind = lower.substr(lower.size() - 3);
  auto length = static_cast<uint32_t>(buf.size());
  if (kind == "sor") return SorChecksumOk(buf.data(), length) && SorHasMapBlock(buf.data(), length);
  if (kind == "trc") return buf[0] == 'S' && buf[1] == 'P';
  return false;
}
