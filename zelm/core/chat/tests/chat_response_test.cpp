#include "zelm/core/chat/chat_response.h"

#include <gtest/gtest.h>

#include "zelm/core/chat/tests/read_case.h"

namespace zelm::chat {
namespace {

using testing::ReadCase;

constexpr std::string_view kHead = R"("id":"c1","object":"chat.completion","model":"m",)";

std::string response(std::string_view rest) {
  return "{" + std::string(kHead) + std::string(rest) + "}";
}

std::string with_choice(std::string_view choice) {
  return response(R"("created":1,"choices":[)" + std::string(choice) + "]");
}

constexpr std::string_view kReasons =
    "expected one of `stop`, `length`, `tool_calls`, `content_filter`, `function_call`";

TEST(ChatResponseTest, ReadsAnswersFromValues) {
  const std::string unknown = "unknown variant `Stop`, " + std::string(kReasons);
  const std::string cases_text[][2] = {
      {response(R"("created":1,"choices":[],"usage":null,"system_fingerprint":null)"), ""},
      {response(R"("created":1,"choices":[])"), ""},
      {R"({"id":"c","created":1,"model":"m","choices":[]})", "missing field `object`"},
      {"{}", "missing field `id`"},
      {response(R"("created":-1,"choices":[])"), ""},
      {response(R"("created":9223372036854775807,"choices":[])"), ""},
      {response(R"("created":9223372036854775808,"choices":[])"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {response(R"("created":1.5,"choices":[])"),
       "invalid type: floating point `1.5`, expected i64"},
      {response(R"("created":1e3,"choices":[])"),
       "invalid type: floating point `1000.0`, expected i64"},
      {response(R"("created":"1","choices":[])"), R"(invalid type: string "1", expected i64)"},
      {response(R"("created":1,"choices":null)"), "invalid type: null, expected a sequence"},
      {with_choice(R"("x")"), R"(invalid type: string "x", expected struct ChatChoice)"},
      {with_choice(R"({"index":0,"message":{"role":"assistant"}})"), ""},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":null})"), ""},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":"Stop"})"),
       unknown},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":{"length":null}})"),
       ""},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":{"length":true}})"),
       "invalid type: boolean `true`, expected unit"},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":{}})"),
       "invalid value: map, expected map with a single key"},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"finish_reason":1})"),
       "invalid type: integer `1`, expected string or map"},
      {with_choice(R"({"index":-1,"message":{"role":"assistant"}})"),
       "invalid value: integer `-1`, expected u32"},
      {with_choice(R"({"index":4294967296,"message":{"role":"assistant"}})"),
       "invalid value: integer `4294967296`, expected u32"},
      {with_choice(R"({"index":4294967295,"message":{"role":"assistant"}})"), ""},
      {with_choice(R"({"index":0})"), "missing field `message`"},
      {with_choice(R"({"message":{"role":"assistant"}})"), "missing field `index`"},
      {with_choice(R"({"index":0,"message":null})"),
       "invalid type: null, expected struct ChatMessage"},
      {with_choice(R"([0,{"role":"assistant"},"stop",null])"), ""},
      {with_choice(R"({"index":0,"message":{"role":"assistant"},"extra":{"a":[{}]}})"), ""},
      {R"(["c","chat.completion",1,"m",[],null,null])", ""},
      {R"(["c","chat.completion",1,"m",[],null])",
       "invalid length 6, expected struct ChatResponse with 7 elements"},
      {R"(["c","chat.completion",1,"m",[],null,null,null])",
       "invalid length 8, expected fewer elements in array"},
  };
  for (const auto& [json, error] : cases_text)
    testing::expect_value_reads<ChatResponse>({json, error});
}

TEST(ChatResponseTest, TextReaderReportsRepeatsAndPositions) {
  EXPECT_EQ(parse_chat_response_text(R"({"id":"a","id":"b"})").error(),
            "duplicate field `id` at line 1 column 14");
  EXPECT_EQ(parse_chat_response_text(R"(["c","o",1,"m",[],null,null,null])").error(),
            "trailing characters at line 1 column 29");
  const auto parsed = boost::json::parse(R"({"id":"a","id":"b","object":"o","created":1,)"
                                         R"("model":"m","choices":[]})");
  EXPECT_EQ(parse_chat_response_value(parsed)->id, "b");

  const auto answer = parse_chat_response_text(
      R"({"id":"c","object":"chat.completion","created":7,"model":"m","system_fingerprint":"fp",)"
      R"("choices":[{"index":0,"finish_reason":"tool_calls","logprobs":{"content":[]},)"
      R"("message":{"role":"assistant","tool_calls":[{"id":"t","type":"function",)"
      R"("function":{"name":"f","arguments":"{}"}}]}}],)"
      R"("usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3}})");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->created, 7);
  EXPECT_EQ(answer->system_fingerprint, "fp");
  EXPECT_EQ(answer->choices[0].finish_reason, FinishReason::ToolCalls);
  EXPECT_TRUE(answer->choices[0].logprobs->content.empty());
  EXPECT_EQ((*answer->choices[0].message.tool_calls)[0].function.name, "f");
  EXPECT_EQ(answer->usage->total_tokens, 3u);
}

TEST(ChatResponseTest, ValueFailuresBecomeResponseParsingErrors) {
  const auto result = parse_chat_response_value(boost::json::value("text"));
  ASSERT_FALSE(result);
  const auto* parsing = result.error().get_if<ProviderError::ResponseParsing>();
  ASSERT_NE(parsing, nullptr);
  EXPECT_EQ(parsing->provider.view(), "dadeze_like");
  EXPECT_EQ(parsing->message, R"(invalid type: string "text", expected struct ChatResponse)");
}

}  // namespace
}  // namespace zelm::chat
