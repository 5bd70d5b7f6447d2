#include "common/text/unicode_text.h"

#include <gtest/gtest.h>

namespace zazava::text {
namespace {

TEST(TrimWhiteSpaceTest, RemovesEveryUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\n\r\v\fkey\f\v\r\n\t ", "key"},
      {"\u0085\u00A0\u1680key\u2000\u200A\u2028", "key"},
      {"\u2029\u202F\u205F\u3000key\u3000", "key"},
      {"  inner  space  ", "inner  space"},
      // U+200B (zero-width space) and U+FEFF are not White_Space.
      {"\u200Bkey\uFEFF", "\u200Bkey\uFEFF"},
      {"\u00A0\u00E9t\u00E9\u00A0", "\u00E9t\u00E9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
  }
}

TEST(TrimWhiteSpaceTest, KeepsIllFormedBytes) {
  EXPECT_EQ(trim_white_space(" \xFF key \xC3 "), "\xFF key \xC3");
}

TEST(RemoveWhiteSpaceTest, RemovesInnerWhiteSpaceToo) {
  EXPECT_EQ(remove_white_space(" Ctrl +\u3000Shift\t+ K "), "Ctrl+Shift+K");
}

TEST(TrimToOptionalTest, BlankBecomesNone) {
  EXPECT_EQ(trim_to_optional(std::nullopt), std::nullopt);
  EXPECT_EQ(trim_to_optional(" \u3000 "), std::nullopt);
  EXPECT_EQ(trim_to_optional(" a b "), "a b");
}

TEST(LowerCaseTest, AsciiLowerLeavesNonAsciiAlone) {
  EXPECT_EQ(to_ascii_lower("Full-ACCESS \u00C9"), "full-access \u00C9");
}

TEST(LowerCaseTest, UnicodeLowerIsFullAndContextSensitive) {
  EXPECT_EQ(to_unicode_lower("\u00C9COLE"), "\u00E9cole");
  // Final sigma: the last capital sigma of a word lowers to U+03C2.
  EXPECT_EQ(to_unicode_lower("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");
  // One upper-case code point can lower to two (I with dot above).
  EXPECT_EQ(to_unicode_lower("\u0130"), "i\u0307");
}

TEST(ToValidUtf8Test, ReplacesEachIllFormedSubpart) {
  EXPECT_EQ(to_valid_utf8("ok/\u00E9"), "ok/\u00E9");
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b"),
            "a\uFFFDb");
  // A truncated three-byte sequence is one maximal subpart: one U+FFFD.
  EXPECT_EQ(to_valid_utf8("a\xE2\x82"
                          "b"),
            "a\uFFFDb");
  EXPECT_EQ(to_valid_utf8("\xC0\xAF"), "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace zazava::text

TEST(CollapseWhiteSpaceTest, FoldsEveryRunToOneBlankAndTrims) {
  EXPECT_EQ(zazava::text::collapse_white_space("  a \n\n\t b\xE3\x80\x80"
                                               "c  "),
            "a b c");
  EXPECT_EQ(zazava::text::collapse_white_space(" \t\n"), "");
  EXPECT_EQ(zazava::text::collapse_white_space("abc"), "abc");
}

TEST(CodePointsTest, CountsAndCutsByCodePointNotByte) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD";  // a, e-acute, a CJK character
  EXPECT_EQ(zazava::text::count_code_points(text), 3u);
  EXPECT_EQ(zazava::text::first_code_points(text, 2), "a\xC3\xA9");
  EXPECT_EQ(zazava::text::first_code_points(text, 10), text);
}
