#include "zelm/server/routes/zazava/adapter/response_mapping.h"

#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

MappedChatResponse map(std::string_view completion, ToolNameMap names = {}) {
  ZazavaResponsesRequest request;
  ConvertedChatRequest converted;
  converted.model = "conv-model";
  converted.tool_names = std::move(names);
  return chat_completion_to_response(J(completion), request, converted);
}

// The output items with their random ids removed.
std::string items_of(const MappedChatResponse& mapped) {
  auto output = mapped.response.at("output");
  for (auto& item : output.as_array())
    item.as_object().erase("id");
  return S(output);
}

TEST(ResponseMapping, IdsTimesAndEmptyAnswers) {
  const auto none = map("42");
  EXPECT_EQ(none.response.at("id"), "resp_chatcmpl_unknown");
  EXPECT_EQ(none.response.at("model"), "conv-model");
  EXPECT_EQ(items_of(none),
            R"([{"content":[],"role":"assistant","status":"completed","type":"message"}])");
  EXPECT_FALSE(none.response.contains("usage"));
  EXPECT_EQ(map(R"({"id":"x","created":-5,"choices":[]})").response.at("created_at"), -5);
  EXPECT_GT(map(R"({"created":1.5})").response.at("created_at").as_int64(), 1'700'000'000);
  EXPECT_EQ(map(R"({"id":"x"})").response.at("id"), "resp_x");
}

TEST(ResponseMapping, FinishReasonsSetStatuses) {
  const auto length =
      map(R"({"choices":[{"finish_reason":"length","message":{"content":"cut"}}]})");
  EXPECT_EQ(length.response.at("status"), "incomplete");
  EXPECT_FALSE(length.response.contains("error"));
  EXPECT_FALSE(length.response.contains("incomplete_details"));
  EXPECT_EQ(
      items_of(length),
      R"([{"content":[{"text":"cut","type":"output_text"}],"role":"assistant","status":"incomplete","type":"message"}])");

  const auto filtered =
      map(R"({"choices":[{"finish_reason":"content_filter","message":{"content":"a"}},
                                           {"finish_reason":"stop","message":{"content":"b"}}]})");
  EXPECT_EQ(filtered.response.at("status"), "failed");
  EXPECT_EQ(
      S(filtered.response.at("error")),
      R"({"code":"provider_error","message":"backend finish_reason=content_filter","type":"server_error"})");
  EXPECT_EQ(filtered.response.at("output").at(0).at("status"), "failed");
  EXPECT_EQ(filtered.response.at("output").at(1).at("status"), "completed");

  const auto mixed =
      map(R"({"choices":[{"finish_reason":"insufficient_system_resource","message":{}},
                                        {"finish_reason":"length","message":{}}]})");
  EXPECT_EQ(mixed.response.at("status"), "incomplete");
  EXPECT_EQ(mixed.response.at("error").at("message"),
            "backend finish_reason=insufficient_system_resource");
}

TEST(ResponseMapping, ToolCallsReasoningAndReplayPairs) {
  ToolNameMap names{{"crm_get", {"get", "crm", false}},
                    {"apply_patch", {"apply_patch", std::nullopt, true}},
                    {"grep", {"grep", std::nullopt, true}}};
  const auto mapped =
      map(R"({"choices":[{"message":{"content":"t","reasoning_content":"  why  ","tool_calls":[
      {"id":"c1","function":{"name":"crm_get","arguments":"{\"a\":1}"}},
      {"id":"c2","function":{"name":"apply_patch","arguments":"{\"patch\":\"P\"}"}},
      {"id":"c3","function":{"name":"grep","arguments":"{\"patch\":\"P\"}"}},
      {"id":"c4","function":{"name":"apply_patch","arguments":"not json"}},
      7]}}]})",
          names);
  EXPECT_EQ(
      items_of(mapped),
      R"([{"content":[{"text":"t","type":"output_text"}],"role":"assistant","status":"completed","type":"message"},)"
      R"({"content":[{"text":"why","type":"reasoning_text"}],"status":"completed","type":"reasoning"},)"
      R"({"arguments":"{\"a\":1}","call_id":"c1","name":"get","namespace":"crm","status":"completed","type":"function_call"},)"
      R"({"call_id":"c2","input":"P","name":"apply_patch","status":"completed","type":"custom_tool_call"},)"
      R"({"call_id":"c3","input":"{\"patch\":\"P\"}","name":"grep","status":"completed","type":"custom_tool_call"},)"
      R"({"call_id":"c4","input":"not json","name":"apply_patch","status":"completed","type":"custom_tool_call"},)"
      R"({"arguments":"","call_id":"call_unknown","name":"unknown","status":"completed","type":"function_call"}])");
  ASSERT_EQ(mapped.replay_pairs.size(), 5u);
  EXPECT_EQ(mapped.replay_pairs[0], (std::pair<std::string, std::string>{"c1", "why"}));
  // Reasoning without tool calls is dropped.
  const auto plain = map(R"({"choices":[{"message":{"content":"t","reasoning_content":"why"}}]})");
  EXPECT_TRUE(plain.replay_pairs.empty());
  EXPECT_EQ(plain.response.at("output").as_array().size(), 1u);
}

TEST(ResponseMapping, ContentTextAndUsage) {
  EXPECT_EQ(*chat_content_text(J(
                R"([{"type":"text","text":"a"},{"text":"b"},{"body":"c"},{"text":5,"body":"x"}])")),
            "abc");
  EXPECT_FALSE(chat_content_text(J(R"([{"type":"image"}])")));
  EXPECT_EQ(*chat_content_text(J(R"("")")), "");
  struct Case {
    std::string_view usage, expected;
  };
  for (
      const auto& c : {
          Case{
              R"({"prompt_tokens":10,"completion_tokens":5})",
              R"({"input_tokens":10,"input_tokens_details":{"cached_tokens":0},"output_tokens":5,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":15})"},
          Case{
              R"({"prompt_tokens":null,"input_tokens":7,"prompt_cache_hit_tokens":4,"completion_tokens_details":{"reasoning_tokens":2},"total_tokens":1})",
              R"({"input_tokens":0,"input_tokens_details":{"cached_tokens":4},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":2},"total_tokens":1})"},
          Case{
              R"(42)",
              R"({"input_tokens":0,"input_tokens_details":{"cached_tokens":0},"output_tokens":0,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":0})"},
      }) {
    const auto usage = J(c.usage);
    EXPECT_EQ(S(*map_chat_usage(&usage)), c.expected) << c.usage;
  }
  const auto null_usage = J("null");
  EXPECT_FALSE(map_chat_usage(&null_usage));
}

}  // namespace
}  // namespace zelm::target_route
