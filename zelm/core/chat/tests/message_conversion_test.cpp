#include "zelm/core/chat/message_conversion.h"

#include <gtest/gtest.h>

#include "common/json/record.h"

namespace zelm::chat {
namespace {

ChatCompletionMessage read(std::string_view json) {
  auto message = zazava::json::from_json<ChatCompletionMessage>(json);
  EXPECT_TRUE(message) << message.error();
  return std::move(*message);
}

TEST(MessageConversionTest, CarriesEveryFieldOverByName) {
  const ChatMessage tool =
      dadeze_message_to_chat_message(read(R"({"role":"tool","content":"42","tool_call_id":"c1"})"));
  EXPECT_EQ(tool.role, MessageRole::tool);
  EXPECT_EQ(std::get<std::string>(*tool.content), "42");
  EXPECT_EQ(tool.tool_call_id, "c1");
  EXPECT_FALSE(tool.thinking);

  EXPECT_EQ(dadeze_message_to_chat_message(read(R"({"role":"function"})")).role,
            MessageRole::function);
  EXPECT_EQ(dadeze_message_to_chat_message(read(R"({"role":"developer","name":"n"})")).name, "n");

  const ChatMessage with_audio = dadeze_message_to_chat_message(
      read(R"({"role":"user","content":"hi","audio":{"data":"d","format":"wav"}})"));
  EXPECT_EQ(std::get<std::string>(*with_audio.content), "hi");

  EXPECT_TRUE(std::get<std::vector<ContentPart>>(
                  *dadeze_message_to_chat_message(read(R"({"role":"user","content":[]})")).content)
                  .empty());
  EXPECT_FALSE(dadeze_message_to_chat_message(read(R"({"role":"user"})")).content);

  const ChatMessage calls = dadeze_message_to_chat_message(
      read(R"({"role":"assistant","function_call":{"name":"g","arguments":"x"},"tool_calls":[)"
           R"({"id":"a","type":"function","function":{"name":"f1","arguments":"{}"}},)"
           R"({"id":"b","type":"custom","function":{"name":"f2","arguments":"[]"}}]})"));
  EXPECT_FALSE(calls.content);
  ASSERT_EQ(calls.tool_calls->size(), 2u);
  EXPECT_EQ((*calls.tool_calls)[0].function.name, "f1");
  EXPECT_EQ((*calls.tool_calls)[1].type, "custom");
  EXPECT_EQ((*calls.tool_calls)[1].function.arguments, "[]");
  EXPECT_EQ(calls.function_call->name, "g");
}

TEST(MessageConversionTest, PartsKeepTheirKindAndAudioKeepsItsFormat) {
  const ChatMessage message = dadeze_message_to_chat_message(
      read(R"({"role":"user","content":[{"type":"text","text":"a"},)"
           R"({"type":"audio","audio":{"data":"d","format":"mp3"}},)"
           R"({"type":"tool_use","id":"i","name":"n","input":{"k":1}}]})"));
  const auto& parts = std::get<std::vector<ContentPart>>(*message.content);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(std::get<TextPart>(parts[0]).text, "a");
  const auto& audio = std::get<AudioPart<AudioData>>(parts[1]).audio;
  EXPECT_EQ(audio.data, "d");
  EXPECT_EQ(audio.format, "mp3");
  EXPECT_EQ(std::get<ToolUsePart>(parts[2]).input.at("k"), 1);
}

}  // namespace
}  // namespace zelm::chat
