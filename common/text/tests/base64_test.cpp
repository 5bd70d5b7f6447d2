#include "common/text/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace zazava::text {
namespace {

TEST(Base64, RoundTripsEveryTailLength) {
  for (const std::string& bytes :
       std::vector<std::string>{"", "A", "AB", "ABC", "ABCD", std::string("\0\xff\x10", 3)}) {
    auto decoded = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(base64_encode("AB"), "QUI=");
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
  for (const char* text : {"QUI", "QUI==", "QU I=", "QUI=\n", "QUJ=", "Q===", "QU*="}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace
}  // namespace zazava::text
