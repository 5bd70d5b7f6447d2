#include <gtest/gtest.h>

#include "zelm/core/chat/chat_message.h"
#include "zelm/core/chat/tests/read_case.h"

namespace zelm::chat {
namespace {

using testing::from_buffered;
using testing::ReadCase;

template <class Part>
void expect_part(const ReadCase& c) {
  const auto result = from_buffered<Part>(c.json);
  if (c.error.empty()) {
    EXPECT_TRUE(result.has_value()) << c.json << "\n  " << result.error();
  } else {
    ASSERT_FALSE(result.has_value()) << c.json;
    EXPECT_EQ(result.error(), c.error) << c.json;
  }
}

constexpr std::string_view kKinds =
    "expected one of `text`, `image_url`, `audio`, `image`, `document`, `tool_result`, `tool_use`";

TEST(ContentPartTest, ReadsEveryKindAndReportsItsFaults) {
  const std::string unknown = "unknown variant `Text`, " + std::string(kKinds);
  const ReadCase cases[] = {
      {R"({"text":"hi","type":"text"})", ""},
      {R"({"type":"Text","text":"hi"})", unknown},
      {R"({"type":"text"})", "missing field `text`"},
      {R"({"type":"text","type":"text","text":"hi"})", "duplicate field `type`"},
      {R"({"type":0,"text":"hi"})", ""},
      {R"({"type":7,"text":"hi"})",
       "invalid value: integer `7`, expected variant index 0 <= i < 7"},
      {R"({"type":-1,"text":"hi"})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type":true,"text":"hi"})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type":"text","text":"hi","cache_control":{"type":"ephemeral"}})", ""},
      {R"({"type":"text","text":"a","text":"b"})", "duplicate field `text`"},
      {R"({"type":"image_url","image_url":{"url":"u"}})", ""},
      {R"({"type":"image_url","image_url":"u"})",
       R"(invalid type: string "u", expected struct ImageUrl)"},
      {R"({"type":"audio","audio":{"data":"d"}})", ""},
      {R"({"type":"image","source":{"media_type":"image/png","data":"d"}})", ""},
      {R"({"type":"image"})", "missing field `source`"},
      {R"({"type":"document","source":{"media_type":"m","data":"d"},"cache_control":{"type":"e"}})",
       ""},
      {R"({"type":"document","source":{"media_type":"m","data":"d"},"cache_control":{}})",
       "missing field `type`"},
      {R"({"type":"tool_use","id":"a","name":"b"})", "missing field `input`"},
      {R"({"type":"tool_use","id":"a","name":"b","input":null})", ""},
      {R"({"type":"tool_result","tool_use_id":"a","content":"done"})", ""},
      {R"({"type":"tool_result","tool_use_id":"a","content":"done","is_error":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {R"(["text","hi"])", ""},
      {R"(["text"])", "invalid length 0, expected struct variant ContentPart::Text with 1 element"},
      {R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["image",{"media_type":"m","data":"d"}])",
       "invalid length 1, expected struct variant ContentPart::Image with 3 elements"},
      {R"(["image",{"media_type":"m","data":"d"},null,null])", ""},
      {R"(["image",{"media_type":"m","data":"d"},null,null,1])",
       "invalid length 4, expected 3 elements in sequence"},
      {R"([])", "missing field `type`"},
      {R"("hi")", R"(invalid type: string "hi", expected internally tagged enum ContentPart)"},
      {R"({"type":"image_url","image_url":["u"]})",
       "invalid length 1, expected struct ImageUrl with 2 elements"},
      {R"({"type":"document","source":{"media_type":"m","data":"d"},"cache_control":["a","b"]})",
       "invalid length 2, expected 1 element in sequence"},
  };
  for (const auto& c : cases)
    expect_part<ContentPart>(c);
}

TEST(ContentPartTest, KeepsOnlyTheMembersOfItsKind) {
  const auto text = from_buffered<ContentPart>(R"({"text":"hi","type":"text"})");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(std::get<TextPart>(*text).text, "hi");
  EXPECT_EQ(std::get<TextPart>(*from_buffered<ContentPart>(R"({"type":0,"text":"x"})")).text, "x");

  const auto image = from_buffered<ContentPart>(
      R"({"type":"image","source":{"media_type":"image/png","data":"d"},"cache_control":{"type":"e"}})");
  ASSERT_TRUE(image) << image.error();
  const auto& part = std::get<ImagePart>(*image);
  EXPECT_EQ(part.source.media_type, "image/png");
  EXPECT_FALSE(part.detail);
  EXPECT_FALSE(part.image_url);

  const auto tool_use =
      from_buffered<ContentPart>(R"({"type":"tool_use","id":"a","name":"b","input":null})");
  ASSERT_TRUE(tool_use) << tool_use.error();
  EXPECT_TRUE(std::get<ToolUsePart>(*tool_use).input.is_null());

  const auto result = from_buffered<ContentPart>(
      R"({"type":"tool_result","tool_use_id":"a","content":{"b":[1,2]}})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(std::get<ToolResultPart>(*result).content, boost::json::parse(R"({"b":[1,2]})"));
  EXPECT_FALSE(std::get<ToolResultPart>(*result).is_error);

  const auto audio = from_buffered<ContentPart>(R"({"type":"audio","audio":{"data":"d"}})");
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_FALSE(std::get<AudioPart<AudioData>>(*audio).audio.format);
}

TEST(ContentPartTest, TheRequestFormNeedsAnAudioFormat) {
  expect_part<RequestContentPart>(
      {R"({"type":"audio","audio":{"data":"d"}})", "missing field `format`"});
  expect_part<RequestContentPart>({R"({"type":"audio","audio":{"data":"d","format":"wav"}})", ""});
  expect_part<RequestContentPart>({R"({"type":"audio","audio":["d","wav","x"]})",
                                   "invalid length 3, expected 2 elements in sequence"});
}

TEST(ContentPartTest, AListFailsAsAWholeInsideMessageContent) {
  const ReadCase cases[] = {
      {R"([])", ""},
      {R"(["hi",{"type":"text","text":"x"}])",
       "data did not match any variant of untagged enum MessageContent"},
      {R"({"type":"text","text":"x"})",
       "data did not match any variant of untagged enum MessageContent"},
  };
  for (const auto& c : cases)
    testing::expect_value_reads<MessageContent>(c);
  const auto empty = zazava::json::from_json<MessageContent>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(std::get<std::vector<ContentPart>>(*empty).empty());
}

}  // namespace
}  // namespace zelm::chat
