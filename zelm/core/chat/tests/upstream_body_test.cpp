#include "zelm/core/chat/upstream_body.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace zelm::chat {
namespace {

std::string text(const boost::json::value& value) {
  return boost::json::serialize(value);
}

TEST(UpstreamBodyTest, WritesMessagesWithTheirMembersInNameOrder) {
  ChatMessage tool_result{MessageRole::tool, MessageContent(std::string("42")),
                          std::nullopt,      std::nullopt,
                          std::nullopt,      std::string("call_1"),
                          std::nullopt};
  ChatMessage assistant{MessageRole::assistant};
  assistant.tool_calls = std::vector<ToolCall>{{"t1", "function", {"f", R"({"a":1})"}}};
  assistant.thinking = ThinkingContent(ThinkingRedacted{});
  ChatMessage empty_parts{MessageRole::user, MessageContent(std::vector<ContentPart>{})};
  ChatMessage no_calls{MessageRole::assistant};
  no_calls.tool_calls = std::vector<ToolCall>{};
  no_calls.function_call = FunctionCall{"g", ""};
  no_calls.name = "n";
  EXPECT_EQ(text(chat_message_to_json_value({tool_result, assistant, empty_parts, no_calls})),
            R"([{"content":"42","role":"tool","tool_call_id":"call_1"},)"
            R"({"role":"assistant","thinking":{"type":"redacted"},"tool_calls":[{"function":)"
            R"({"arguments":"{\"a\":1}","name":"f"},"id":"t1","type":"function"}]},)"
            R"({"content":[],"role":"user"},)"
            R"({"function_call":{"arguments":"","name":"g"},"name":"n","role":"assistant",)"
            R"("tool_calls":[]}])");
  EXPECT_EQ(text(chat_message_to_json_value({})), "[]");
}

TEST(UpstreamBodyTest, WritesEveryPartKindAndThinkingKind) {
  ChatMessage message{MessageRole::user};
  message.content = MessageContent(std::vector<ContentPart>{
      TextPart{"hi"},
      ImageUrlPart{{"u", std::nullopt}},
      AudioPart<AudioData>{{"d", std::string("wav")}},
      ImagePart{{"image/png", "i"}, std::nullopt, std::nullopt},
      ImagePart{{"image/png", "i"}, std::string("low"), ImageUrl{"u", std::nullopt}},
      DocumentPart{{"application/pdf", "p"}, CacheControl{"ephemeral"}},
      ToolResultPart{"t", nullptr, std::nullopt},
      ToolResultPart{"t", boost::json::parse(R"({"z":1,"a":2})"), false},
      ToolUsePart{"t", "n", boost::json::parse("[1]")},
  });
  message.thinking = ThinkingContent(ThinkingText{"why", std::string("sig")});
  EXPECT_EQ(
      text(chat_message_to_json_value({message})),
      R"([{"content":[{"text":"hi","type":"text"},)"
      R"({"image_url":{"url":"u"},"type":"image_url"},)"
      R"({"audio":{"data":"d","format":"wav"},"type":"audio"},)"
      R"({"source":{"data":"i","media_type":"image/png"},"type":"image"},)"
      R"({"detail":"low","image_url":{"url":"u"},"source":{"data":"i","media_type":"image/png"},"type":"image"},)"
      R"({"cache_control":{"type":"ephemeral"},"source":{"data":"p","media_type":"application/pdf"},"type":"document"},)"
      R"({"content":null,"tool_use_id":"t","type":"tool_result"},)"
      R"({"content":{"a":2,"z":1},"is_error":false,"tool_use_id":"t","type":"tool_result"},)"
      R"({"id":"t","input":[1],"name":"n","type":"tool_use"}],)"
      R"("role":"user","thinking":{"signature":"sig","text":"why","type":"text"}}])");
  message.content.reset();
  message.thinking = ThinkingContent(ThinkingBlock{"b", std::nullopt});
  EXPECT_EQ(text(chat_message_to_json_value({message})),
            R"([{"role":"user","thinking":{"thinking":"b","type":"block"}}])");
}

TEST(UpstreamBodyTest, WritesToolsToolChoiceAndResponseFormat) {
  const std::vector<Function> functions{
      {"f", std::nullopt, std::nullopt},
      {"g", std::string("d"), boost::json::value("schema as text")},
  };
  EXPECT_EQ(text(tool_to_json_value(functions)),
            R"([{"function":{"name":"f"},"type":"function"},)"
            R"({"function":{"description":"d","name":"g","parameters":"schema as text"},)"
            R"("type":"function"}])");
  EXPECT_EQ(text(tool_choice_to_json_value(ChatToolChoice(std::string("")))), R"("")");
  EXPECT_EQ(text(tool_choice_to_json_value(ChatToolChoice(ChatToolChoiceFunction{"function", {}}))),
            R"({"function":null,"type":"function"})");
  EXPECT_EQ(text(tool_choice_to_json_value(
                ChatToolChoice(ChatToolChoiceFunction{"function", ToolChoiceFunctionSpec{"f"}}))),
            R"({"function":{"name":"f"},"type":"function"})");
  EXPECT_EQ(text(response_format_to_json_value({"json_object", std::nullopt, std::nullopt})),
            R"({"type":"json_object"})");
  EXPECT_EQ(text(response_format_to_json_value(
                {"json_schema", boost::json::parse(R"({"b":1,"a":0})"), std::string("r")})),
            R"({"json_schema":{"a":0,"b":1},"response_type":"r","type":"json_schema"})");

  boost::json::object object;
  put_optional_value(object, "v", std::nullopt);
  put_optional_u32(object, "n", 4294967295u);
  put_optional_u32(object, "m", std::nullopt);
  EXPECT_EQ(text(object), R"({"v":null,"n":4294967295,"m":null})");
}

}  // namespace
}  // namespace zelm::chat
