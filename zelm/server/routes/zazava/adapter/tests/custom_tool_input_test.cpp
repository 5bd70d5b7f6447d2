#include "zelm/server/routes/zazava/adapter/custom_tool_input.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

TEST(CustomToolInput, PartialValuesAreDecodedAsFarAsTheyGo) {
  struct Case {
    std::string_view arguments;
    bool apply_patch;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"input":"Hel)", false, "Hel"},
      {R"({"input":"Hello"})", false, "Hello"},
      {R"({"input":"a\u00)", false, "a"},
      {R"({"input":"a\u00e9b\n)", false,
       "a\xC3\xA9"
       "b\n"},
      {R"({"input":"\ud83d\ude00")", false, "\xF0\x9F\x98\x80"},
      {R"({"input":"x\udc00y")", false, "x"},
      {R"({"input":"x\qy")", false, "x"},
      {R"({"path":"a","input":"b"})", false, "b"},
      {R"({"note":"input","input":"b"})", false, "b"},
      {"{\"input\" \t:\n \"b\"}", false, "b"},
      {R"({"input":42})", false, std::nullopt},
      {R"({"args":{"input":"b"}})", false, "b"},
      {R"({"patch":"p"})", true, "p"},
      {R"({"input":"p"})", true, "p"},
      {R"({"patch":"p"})", false, std::nullopt},
      {R"({"input":)", false, std::nullopt},
      {R"({"inp)", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(partial_custom_tool_input(c.arguments, c.apply_patch), c.expected) << c.arguments;
  }
}

}  // namespace
}  // namespace zelm::target_route
