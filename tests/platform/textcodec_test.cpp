#include <gtest/gtest.h>

#include "platform/textcodec.h"

namespace {

TEST(TextCodec, ConvertsGbkAndUtf8BothWays) {
  EXPECT_EQ(plat::GbkToUtf8("A\xC4\xE3\xBA\xC3"), "A\xE4\xBD\xA0\xE5\xA5\xBD");  // "A你好"
  EXPECT_EQ(plat::Utf8ToGbk("A\xE4\xBD\xA0\xE5\xA5\xBD"), "A\xC4\xE3\xBA\xC3");
  EXPECT_EQ(plat::GbkToUtf8(""), "");
}

TEST(TextCodec, ReplacesWhatCannotBeConverted) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(plat::GbkToUtf8("a\xFF" "b"), "a" + fffd + "b");
  EXPECT_EQ(plat::GbkToUtf8("a\xC4"), "a" + fffd) << "a lead byte cut off at the end";
  EXPECT_EQ(plat::Utf8ToGbk("A\xF0\x9F\x98\x80" "B"), "A?B") << "an emoji GBK lacks is one '?'";
  EXPECT_EQ(plat::Utf8ToGbk("A\xC3" "B"), "A?B") << "a broken UTF-8 sequence";
}

TEST(TextCodec, AsciiCaseFoldingLeavesGbkPairsAlone) {
  // 0x81 0x41 is one GBK character whose second byte is an 'A'.
  EXPECT_EQ(plat::AsciiLower("ABC\x81\x41Z\xC4\xE3"), "abc\x81\x41z\xC4\xE3");
  EXPECT_TRUE(plat::EqualsNoCaseAscii("Unit\x81\x41", "UNIT\x81\x41"));
  EXPECT_FALSE(plat::EqualsNoCaseAscii("\x81\x41", "\x81\x61"));
  EXPECT_FALSE(plat::EqualsNoCaseAscii("ab", "abc"));
}

}  // namespace
