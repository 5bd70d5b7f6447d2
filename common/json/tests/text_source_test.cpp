#include "common/json/record.h"

#include <gtest/gtest.h>

namespace zazava::json {
namespace {

struct SyntaxCase {
  std::string_view text;
  std::string_view error;
};

class SyntaxErrorTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxErrorTest, MalformedTextGivesTheReaderMessageAndPosition) {
  const auto result = parse(GetParam().text);
  ASSERT_FALSE(result) << GetParam().text;
  EXPECT_EQ(result.error(), GetParam().error) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Text, SyntaxErrorTest,
    ::testing::Values(SyntaxCase{"{\"a\" 1}", "expected `:` at line 1 column 6"},
                      SyntaxCase{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
                      SyntaxCase{"[1 2]", "expected `,` or `]` at line 1 column 4"},
                      SyntaxCase{"{1:2}", "key must be a string at line 1 column 2"},
                      SyntaxCase{"{\"a\":1,}", "trailing comma at line 1 column 8"},
                      SyntaxCase{"[1,]", "trailing comma at line 1 column 4"},
                      SyntaxCase{"[", "EOF while parsing a list at line 1 column 1"},
                      SyntaxCase{"{\"a\":", "EOF while parsing a value at line 1 column 5"},
                      SyntaxCase{"\"abc", "EOF while parsing a string at line 1 column 4"},
                      SyntaxCase{"\"a\\qb\"", "invalid escape at line 1 column 4"},
                      SyntaxCase{"\"a\x01\"",
                                 "control character (\\u0000-\\u001F) found while parsing a "
                                 "string at line 1 column 3"},
                      SyntaxCase{"\"\\ud800x\"",
                                 "lone leading surrogate in hex escape at line 1 column 7"},
                      SyntaxCase{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
                      SyntaxCase{"01", "invalid number at line 1 column 2"},
                      SyntaxCase{"-", "EOF while parsing a value at line 1 column 1"},
                      SyntaxCase{"1.", "EOF while parsing a value at line 1 column 2"},
                      SyntaxCase{"1.e5", "invalid number at line 1 column 3"},
                      SyntaxCase{"1e999", "number out of range at line 1 column 5"},
                      SyntaxCase{"nul", "EOF while parsing a value at line 1 column 3"},
                      SyntaxCase{"nulx", "expected ident at line 1 column 4"},
                      SyntaxCase{"x", "expected value at line 1 column 1"},
                      SyntaxCase{"[1]\n\n x", "trailing characters at line 3 column 2"}));

TEST(TextSourceTest, DecodesEscapesAndKeepsUtf8) {
  const auto value = parse(R"(["\u00e9\ud83d\ude00\n\/", "日本"])");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(value->as_array()[0].as_string(), "é\xF0\x9F\x98\x80\n/");
  EXPECT_EQ(value->as_array()[1].as_string(), "日本");
}

TEST(TextSourceTest, ReadsNumbersByKind) {
  const auto value = parse("[0,-0,9223372036854775808,-9223372036854775808,1.5e-3,1e-400]");
  ASSERT_TRUE(value) << value.error();
  const auto& array = value->as_array();
  EXPECT_EQ(array[0].as_int64(), 0);
  EXPECT_EQ(array[2].as_uint64(), 9223372036854775808ull);
  EXPECT_EQ(array[3].as_int64(), INT64_MIN);
  EXPECT_DOUBLE_EQ(array[4].as_double(), 0.0015);
  EXPECT_EQ(array[5].as_double(), 0.0);
}

}  // namespace
}  // namespace zazava::json
