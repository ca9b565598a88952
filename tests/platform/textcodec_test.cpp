/*
 * Checks the conversions between GBK and UTF-8 in both directions, what each direction puts in
 * place of input it cannot convert, and case folding and comparison that change ASCII letters
 * only.
 */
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
  // A GBK lead byte with no trail byte after it is not dropped: it becomes one replacement
  // character, like an invalid byte.
  EXPECT_EQ(plat::GbkToUtf8("a\xC4"), "a" + fffd) << "a lead byte cut off at the end";
  EXPECT_EQ(plat::Utf8ToGbk("A\xF0\x9F\x98\x80" "B"), "A?B") << "an emoji GBK lacks is one '?'";
  EXPECT_EQ(plat::Utf8ToGbk("A\xC3" "B"), "A?B") << "a broken UTF-8 sequence";
}

TEST(TextCodec, AsciiCaseFoldingLeavesOtherCharactersAlone) {
  // Paths are UTF-8: every ASCII letter folds, also right after a
  // multi-byte character, and the character itself stays.
  EXPECT_EQ(plat::AsciiLower("/D\xE4\xBD\xA0" "A.SOR"), "/d\xE4\xBD\xA0" "a.sor");
  EXPECT_TRUE(plat::EqualsNoCaseAscii("/Data/\xC3\xA9X.Sor", "/data/\xC3\xA9x.SOR"));
  // Only ASCII letters fold, so two UTF-8 characters that differ in their second byte stay
  // unequal.
  EXPECT_FALSE(plat::EqualsNoCaseAscii("\xC3\xA9", "\xC3\x89"));
  EXPECT_FALSE(plat::EqualsNoCaseAscii("ab", "abc"));
}

}  // namespace
