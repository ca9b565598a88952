/*
 * Checks SorCrc16 against the known check value for "123456789" and against a bit-by-bit version
 * of the same CRC over every length from 0 to 300 bytes. Comparing at every length covers any
 * split between whole-block and leftover-byte handling inside SorCrc16.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/sor_checksum.h"

namespace {
// The definition, one bit at a time.
uint16_t BitwiseCrc(const uint8_t* p, uint32_t n) {
  uint16_t crc = 0xFFFF;
  for (uint32_t i = 0; i < n; ++i)
    for (uint8_t mask = 0x80; mask; mask >>= 1) {
      // The two XORs cancel when the top bit and the message bit are equal, so the polynomial is
      // applied only when they differ, most significant bit first.
      bool out = crc & 0x8000;
      crc = static_cast<uint16_t>(crc << 1);
      if (out) crc ^= 0x1021;
      if (p[i] & mask) crc ^= 0x1021;
    }
  return crc;
}
}  // namespace

TEST(SorCrc16, CheckValues) {
  const std::string s = "123456789";
  EXPECT_EQ(SorCrc16(reinterpret_cast<const uint8_t*>(s.data()), 9), 0x29B1);
  // An empty input leaves the starting value of 0xFFFF, and the null pointer is never read.
  EXPECT_EQ(SorCrc16(nullptr, 0), 0xFFFF);
}

TEST(SorCrc16, EqualsTheBitwiseDefinitionAtEveryLength) {
  std::mt19937 rng(7);
  std::vector<uint8_t> buf(300);
  for (auto& b : buf) b = static_cast<uint8_t>(rng());
  for (uint32_t n = 0; n <= buf.size(); ++n) ASSERT_EQ(SorCrc16(buf.data(), n), BitwiseCrc(buf.data(), n)) << n;
}
