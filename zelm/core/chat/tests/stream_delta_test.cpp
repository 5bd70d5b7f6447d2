#include <gtest/gtest.h>

#include "zelm/core/chat/stream_delta.h"
#include "zelm/core/chat/tests/read_case.h"

namespace zelm::chat {
namespace {

using testing::ReadCase;

TEST(StreamDeltaTest, ReadsReasoningFragments) {
  const ReadCase cases[] = {
      {R"({})", ""},
      {R"({"is_start":true})", ""},
      {R"({"is_start":"true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"([null,null,null])", ""},
      {R"([null,null])", "invalid length 2, expected struct ThinkingDelta with 3 elements"},
      {R"([null,null,null,null])", "invalid length 4, expected fewer elements in array"},
      {R"(5)", "invalid type: integer `5`, expected struct ThinkingDelta"},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<ThinkingDelta>(c);
  using Optional = std::optional<ThinkingDelta>;
  EXPECT_FALSE(*zazava::json::from_value<Optional>(nullptr));
  const auto delta = zazava::json::from_value<ThinkingDelta>(
      boost::json::parse(R"({"is_start":true,"is_complete":null})"));
  EXPECT_EQ(delta->is_start, true);
  EXPECT_FALSE(delta->is_complete);
  EXPECT_FALSE(delta->content);
}

TEST(StreamDeltaTest, ReadsToolCallFragments) {
  using List = std::optional<std::vector<ToolCallDelta>>;
  const ReadCase cases[] = {
      {R"([{"index":0}])", ""},
      {R"([{"id":"c","function":{"name":"f"}}])", "missing field `index`"},
      {R"([{"index":4294967295}])", ""},
      {R"([{"index":-1}])", "invalid value: integer `-1`, expected u32"},
      {R"([{"index":4294967296}])", "invalid value: integer `4294967296`, expected u32"},
      {R"([{"index":1.0}])", "invalid type: floating point `1.0`, expected u32"},
      {R"([{"index":null}])", "invalid type: null, expected u32"},
      {R"([{"index":0,"function":{"arguments":{}}}])", "invalid type: map, expected a string"},
      {R"([])", ""},
      {R"(null)", ""},
      {R"({})", "invalid type: map, expected a sequence"},
      {R"(["x"])", R"(invalid type: string "x", expected struct ToolCallDelta)"},
      {R"([[0,null,null]])", "invalid length 3, expected struct ToolCallDelta with 4 elements"},
      {R"([{"index":0,"function":["f"]}])",
       "invalid length 1, expected struct FunctionCallDelta with 2 elements"},
      {R"([{"index":0,"other":{"a":[]}}])", ""},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<List>(c);

  const auto list = zazava::json::from_value<List>(boost::json::parse(
      R"([{"index":2,"type":null,"function":{"arguments":"{\"a"}},{"index":3,"type":"custom"}])"));
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ((*list)->size(), 2u);
  EXPECT_FALSE((**list)[0].type);
  EXPECT_FALSE((**list)[0].function->name);
  EXPECT_EQ((**list)[0].function->arguments, "{\"a");
  EXPECT_EQ((**list)[1].type, "custom");
  EXPECT_TRUE(zazava::json::from_value<List>(boost::json::parse("[]"))->has_value());
  EXPECT_EQ(zazava::json::from_json<ToolCallDelta>(R"({"index":0,"index":1})").error(),
            "duplicate field `index` at line 1 column 18");
}

}  // namespace
}  // namespace zelm::chat
