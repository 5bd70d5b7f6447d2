#include <gtest/gtest.h>

#include "zelm/core/chat/chat_message.h"
#include "zelm/core/chat/tests/read_case.h"

namespace zelm::chat {
namespace {

using testing::ReadCase;

constexpr std::string_view kRoles =
    "expected one of `system`, `developer`, `user`, `assistant`, `tool`, `function`";

TEST(ChatMessageTest, TextReaderFollowsTheMessageRules) {
  const std::string unknown_role =
      "unknown variant `User`, " + std::string(kRoles) + " at line 1 column 14";
  const ReadCase cases[] = {
      {R"({"role":"user"})", ""},
      {R"({"role":"user","content":null,"thinking":null,"tool_calls":null})", ""},
      {R"({"content":"hi"})", "missing field `role` at line 1 column 16"},
      {R"({"role":"User"})", unknown_role},
      {R"({"role":{"user":null}})", ""},
      {R"({"role":null})", "expected value at line 1 column 9"},
      {R"({"role":"user","content":""})", ""},
      {R"({"role":"user","content":[]})", ""},
      {R"({"role":"user","content":{"type":"text","text":"x"}})",
       "data did not match any variant of untagged enum MessageContent at line 1 column 51"},
      {R"({"role":"user","content":5})",
       "data did not match any variant of untagged enum MessageContent at line 1 column 26"},
      {R"({"role":"user","content":[1,})", "expected value at line 1 column 29"},
      {R"({"role":"assistant","tool_calls":[]})", ""},
      {R"({"role":"assistant","tool_calls":{}})",
       "invalid type: map, expected a sequence at line 1 column 33"},
      {R"({"role":"assistant","tool_calls":[{"id":"c","function":{"name":"f","arguments":"{}"}}]})",
       "missing field `type` at line 1 column 85"},
      {R"({"role":"assistant","tool_calls":["c"]})",
       R"(invalid type: string "c", expected struct ToolCall at line 1 column 37)"},
      {R"({"role":"assistant","tool_calls":[["c","function"]]})",
       "invalid length 2, expected struct ToolCall with 3 elements at line 1 column 50"},
      {R"({"role":"assistant","function_call":{"name":"f","arguments":{}}})",
       "invalid type: map, expected a string at line 1 column 60"},
      {R"({"role":"assistant","function_call":{"arguments":"{}"}})",
       "missing field `name` at line 1 column 54"},
      {R"({"role":"assistant","function_call":["f"]})",
       "invalid length 1, expected struct FunctionCall with 2 elements at line 1 column 41"},
      {R"({"role":"assistant","function_call":"f"})",
       R"(invalid type: string "f", expected struct FunctionCall at line 1 column 39)"},
      {R"({"role":"user","refusal":"no","reasoning_content":{"a":[1]}})", ""},
      {R"({"role":"user","role":"user"})", "duplicate field `role` at line 1 column 21"},
      {R"({"role":"user","name":5})",
       "invalid type: integer `5`, expected a string at line 1 column 23"},
      {R"(["assistant","hi",null,null,null,null,null])", ""},
      {R"(["assistant","hi"])",
       "invalid length 2, expected struct ChatMessage with 7 elements at line 1 column 18"},
      {R"(["assistant","hi",null,null,null,null,null,null])",
       "trailing characters at line 1 column 44"},
      {R"(["assistant","hi",null,null,null,null,null,])", "trailing comma at line 1 column 44"},
      {R"("user")",
       R"(invalid type: string "user", expected struct ChatMessage at line 1 column 6)"},
  };
  for (const auto& c : cases)
    testing::expect_text_reads<ChatMessage>(c);
}

TEST(ChatMessageTest, ValueReaderAcceptsTheSameDocuments) {
  const ReadCase cases[] = {
      {R"({"role":"user"})", ""},
      {R"({"content":"hi"})", "missing field `role`"},
      {R"({"role":null})", "invalid type: null, expected string or map"},
      {R"({"role":{"user":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"role":"user","content":5})",
       "data did not match any variant of untagged enum MessageContent"},
      {R"(["assistant","hi",null,null,null,null,null,null])",
       "invalid length 8, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct ChatMessage"},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<ChatMessage>(c);
}

TEST(ChatMessageTest, KeepsWhatWasSentAndNothingMore) {
  const auto message = zazava::json::from_json<ChatMessage>(
      R"({"role":"assistant","content":"","tool_calls":[],"reasoning_content":"r",)"
      R"("function_call":{"name":"f","arguments":"{\"a\":1}"}})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(message->role, MessageRole::assistant);
  EXPECT_EQ(std::get<std::string>(*message->content), "");
  ASSERT_TRUE(message->tool_calls);
  EXPECT_TRUE(message->tool_calls->empty());
  EXPECT_FALSE(message->thinking);
  EXPECT_EQ(message->function_call->arguments, R"({"a":1})");

  const auto bare = zazava::json::from_json<ChatMessage>(R"({"role":{"tool":null}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->role, MessageRole::tool);
  EXPECT_FALSE(bare->content || bare->name || bare->tool_calls || bare->tool_call_id ||
               bare->function_call);
}

TEST(ThinkingContentTest, ReadsTheThreeKindsFromTextAndValues) {
  const ReadCase cases[] = {
      {R"({"type":"text","text":"abc"})", ""},
      {R"({"signature":null,"text":"abc","type":"text"})", ""},
      {R"({"type":"block","thinking":"abc","block_type":"x","extra":1})", ""},
      {R"({"type":"redacted"})", ""},
      {R"({"type":"redacted","token_count":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 36"},
      {R"({"type":"redacted","token_count":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 44"},
      {R"({"type":"redacted","token_count":1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 37"},
      {R"({"type":"redacted","token_count":4294967295})", ""},
      {R"({"type":"Text","text":"a"})",
       "unknown variant `Text`, expected one of `text`, `block`, `redacted` at line 1 column 14"},
      {R"({"type":0,"text":"a"})",
       "invalid type: integer `0`, expected variant identifier at line 1 column 9"},
      {R"({"text":"a"})", "missing field `type` at line 1 column 12"},
      {R"({"type":"text"})", "missing field `text` at line 1 column 15"},
      {R"({"type":"text","type":"text","text":"a"})", "duplicate field `type` at line 1 column 21"},
      {R"("text")",
       R"(invalid type: string "text", expected internally tagged enum ThinkingContent at line 1 column 6)"},
      {R"(["redacted",5])", ""},
      {R"(["text"])",
       "invalid length 0, expected struct variant ThinkingContent::Text with 2 elements at line 1 "
       "column 8"},
      {R"(["text","abc",null,1])",
       "invalid length 3, expected 2 elements in sequence at line 1 column 21"},
      {R"(["redacted",1,2])",
       "invalid length 2, expected 1 element in sequence at line 1 column 16"},
  };
  for (const auto& c : cases)
    testing::expect_text_reads<ThinkingContent>(c);

  const auto block = zazava::json::from_json<ThinkingContent>(
      R"({"type":"block","thinking":"abc","block_type":"x","extra":1})");
  EXPECT_EQ(std::get<ThinkingBlock>(*block).block_type, "x");
  const auto zero =
      zazava::json::from_json<ThinkingContent>(R"({"type":"redacted","token_count":0})");
  EXPECT_EQ(std::get<ThinkingRedacted>(*zero).token_count, 0u);
  EXPECT_FALSE(std::get<ThinkingRedacted>(
                   *zazava::json::from_json<ThinkingContent>(R"({"type":"redacted"})"))
                   .token_count);
  // A value tree, like text, never takes a variant index.
  testing::expect_value_reads<ThinkingContent>(
      {R"({"type":2})", "invalid type: integer `2`, expected variant identifier"});
  testing::expect_value_reads<ThinkingContent>({R"({"type":"text","text":"a"})", ""});
}

}  // namespace
}  // namespace zelm::chat
