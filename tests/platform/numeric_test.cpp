/*
 * Checks the platform numeric helpers: truncation of doubles to int32 with saturation, C-locale
 * formatting and parsing, and the little-endian ByteReader and ByteWriter cursors. The cursor
 * tests show a sticky ok() flag: once a read or write does not fit, that call and every later one
 * fail, reads return zero and writes store nothing.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/bytecursor.h"
#include "platform/numeric.h"

TEST(TruncToInt32, SaturatesToMinForUndefinedValues) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Every value outside the int32 range, NaN and both infinities map to the minimum. Values in
  // range truncate toward zero, so 1.9 gives 1 and -1.9 gives -1.
  struct Case { double in; int32_t out; } cases[] = {
      {1.9, 1}, {-1.9, -1}, {0.0, 0}, {2147483647.0, 2147483647}, {-2147483648.0, kMin},
      {2147483648.0, kMin}, {-2147483649.0, kMin}, {1e10, kMin}, {-1e10, kMin},
      {std::nan(""), kMin}, {INFINITY, kMin}, {-INFINITY, kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::TruncToInt32(c.in), c.out) << c.in;
}

TEST(Format, UsesTheCLocaleWhateverTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  // A locale with a decimal comma, when the machine has one.
  bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  // The expected text has a decimal point even when the de_DE locale was set, so Format and
  // ParseDouble must not follow the process locale.
  EXPECT_EQ(plat::Format("%.3f|%d|%s", 1.5, -7, "x"), "1.500|-7|x");
  EXPECT_EQ(plat::ParseDouble(" 2.25 "), 2.25);
  std::setlocale(LC_ALL, saved.c_str());
  (void)switched;
  EXPECT_FALSE(plat::ParseDouble("2,25").has_value());
  EXPECT_FALSE(plat::ParseDouble("").has_value());
  EXPECT_EQ(plat::ParseLong("-12"), -12);
  EXPECT_FALSE(plat::ParseLong("12a").has_value());
}

TEST(ByteReader, NeverReadsPastTheEnd) {
  // Layout: "Map" with a zero terminator, then 0xC8 0x00, read little-endian as 200, then 0x85 0 0
  // 0, read as 133, then "ab" with no terminator.
  const uint8_t bytes[] = {'M', 'a', 'p', 0, 0xC8, 0x00, 0x85, 0x00, 0x00, 0x00, 'a', 'b'};
  plat::ByteReader r(bytes, sizeof bytes);
  char name[3];
  EXPECT_EQ(r.Text(name, sizeof name), 3u);  // cut to 2 characters, cursor past the zero
  EXPECT_STREQ(name, "Ma");
  EXPECT_EQ(r.U16(), 200);
  EXPECT_EQ(r.U32(), 133u);
  EXPECT_TRUE(r.ok());
  char tail[8];
  r.Text(tail, sizeof tail);  // "ab" has no zero byte before the end
  EXPECT_FALSE(r.ok());
  EXPECT_STREQ(tail, "");
  EXPECT_EQ(r.U32(), 0u);  // sticky
  plat::ByteReader short_read(bytes, 3);
  // A 3-byte buffer cannot hold a 4-byte value, so U32 returns 0 and clears ok().
  EXPECT_EQ(short_read.U32(), 0u);
  EXPECT_FALSE(short_read.ok());
}

TEST(ByteWriter, StopsAtCapacityAndTextsAtTheirArray) {
  uint8_t buf[8] = {};
  plat::ByteWriter w(buf, sizeof buf);
  const char noZero[3] = {'a', 'b', 'c'};
  w.Text(noZero, sizeof noZero);  // writes "abc" and a zero byte
  EXPECT_EQ(w.pos(), 4u);
  w.U16(0x1234);
  // U16 stores the low byte first, so 0x1234 lands as 0x34 then 0x12.
  EXPECT_EQ(buf[4], 0x34);
  EXPECT_EQ(buf[5], 0x12);
  w.U32(1);  // would need 10 bytes
  EXPECT_FALSE(w.ok());
  // The failed U32 leaves the position at 6, so a write that does not fit stores none of its
  // bytes.
  EXPECT_EQ(w.pos(), 6u);
}

TEST(ByteCursor, U16ArraysGoWholeOrNotAtAll) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
  uint16_t out[3] = {9, 9, 9};
  plat::ByteReader r(bytes, sizeof bytes);
  // Three values need 6 bytes but only 5 exist, so nothing is read and out keeps its 9s.
  EXPECT_FALSE(r.U16Array(out, 3));  // needs 6 bytes
  EXPECT_EQ(out[0], 9);
  plat::ByteReader r2(bytes, sizeof bytes);
  EXPECT_TRUE(r2.U16Array(out, 2));
  // Little-endian: the bytes 0x01 0x02 give 0x0201.
  EXPECT_EQ(out[0], 0x0201);
  EXPECT_EQ(out[1], 0x0403);
  EXPECT_EQ(r2.pos(), 4u);

  uint8_t buf[4] = {};
  plat::ByteWriter w(buf, sizeof buf);
  const uint16_t vals[] = {0xA1B2, 0xC3D4, 0xE5F6};
  w.U16Array(vals, 3);
  EXPECT_FALSE(w.ok());
  // Three values need 6 bytes in a 4-byte buffer, so the position stays at 0.
  EXPECT_EQ(w.pos(), 0u);
  plat::ByteWriter w2(buf, sizeof buf);
  w2.U16Array(vals, 2);
  EXPECT_EQ(buf[0], 0xB2);
  // Two values fill the 4 bytes as B2 A1 D4 C3.
  EXPECT_EQ(buf[3], 0xC3);
}
