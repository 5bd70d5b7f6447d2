#include "zelm/core/chat/message_conversion.h"

#include "zelm/core/chat/dadeze_content_part.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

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

// The parts of a DadeZE-shaped answer's message name audio "input_audio"
// and name every kind by string only.
TEST(MessageConversionTest, DadeZEContentPartsByTheirNames) {
  const auto parts = read_dadeze_content_parts(
      boost::json::parse(R"([{"type":"text","text":"a"},)"
                         R"({"audio":{"data":"d","format":"wav"},"type":"input_audio"},)"
                         R"({"type":"tool_result","tool_use_id":"t","content":null}])")
          .as_array());
  ASSERT_TRUE(parts) << parts.error();
  ASSERT_EQ(parts->size(), 3u);
  EXPECT_EQ(std::get<TextPart>((*parts)[0]).text, "a");
  EXPECT_EQ(std::get<AudioPart<AudioData>>((*parts)[1]).audio.format, "wav");
  EXPECT_EQ(std::get<ToolResultPart>((*parts)[2]).tool_use_id, "t");

  const std::string kinds =
      "expected one of `text`, `image_url`, `input_audio`, `image`, `document`, `tool_result`, "
      "`tool_use`";
  const struct {
    const char* parts;
    std::string error;
  } refused[] = {
      {R"([{"type":"text","text":"a"},{"type":"audio","audio":{"data":"d"}}])",
       "unknown variant `audio`, " + kinds},
      {R"([{"type":2,"audio":{"data":"d"}}])",
       "invalid type: integer `2`, expected variant identifier"},
  };
  for (const auto& c : refused) {
    const auto read = read_dadeze_content_parts(boost::json::parse(c.parts).as_array());
    ASSERT_FALSE(read) << c.parts;
    EXPECT_EQ(read.error(), "Failed to parse DadeZE content parts: " + c.error) << c.parts;
  }
}

}  // namespace
}  // namespace zelm::chat
