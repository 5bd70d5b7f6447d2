#include <gtest/gtest.h>

#include "zelm/core/chat/chat_completion_message.h"
#include "zelm/core/chat/tests/read_case.h"
#include "zelm/core/chat/tools.h"

namespace zelm::chat {
namespace {

using testing::ReadCase;
using Messages = std::vector<ChatCompletionMessage>;

TEST(ChatCompletionMessageTest, ReadsTheRequestMessageList) {
  const ReadCase cases[] = {
      {R"([{"role":"user","content":"hi"}])", ""},
      {R"([])", ""},
      {R"(null)", "invalid type: null, expected a sequence at line 1 column 4"},
      {R"({})", "invalid type: map, expected a sequence at line 1 column 0"},
      {R"([{"content":"hi"}])", "missing field `role` at line 1 column 17"},
      {R"([{"role":null}])", "expected value at line 1 column 10"},
      {R"([{"role":"Tool"}])",
       "unknown variant `Tool`, expected one of `system`, `developer`, `user`, `assistant`, "
       "`function`, `tool` at line 1 column 15"},
      {R"([{"role":{"tool":null}}])", ""},
      {R"([{"role":{"tool":1}}])", "invalid type: integer `1`, expected unit at line 1 column 18"},
      {R"([{"role":"assistant","tool_calls":{}}])",
       "invalid type: map, expected a sequence at line 1 column 34"},
      {R"([{"role":"user","name":null,"name":"x"}])", "duplicate field `name` at line 1 column 34"},
      {R"([{"role":"user","x":{"a":[{"b":null}],"c":[1,[2]]}}])", ""},
      {R"([{"role":"user","content":5}])",
       "data did not match any variant of untagged enum MessageContent at line 1 column 27"},
      {R"([{"role":"user","content":{"type":"text","text":"x"}}])",
       "data did not match any variant of untagged enum MessageContent at line 1 column 52"},
      {R"([{"role":"user","content":[{"type":"audio","audio":{"data":"d"}}]}])",
       "data did not match any variant of untagged enum MessageContent at line 1 column 65"},
      {R"([{"role":"user","audio":{"data":"d"}}])", "missing field `format` at line 1 column 36"},
      {R"([["user","hi",null,null,null,null,null]])", ""},
      {R"([["user","hi"]])",
       "invalid length 2, expected struct ChatMessage with 7 elements at line 1 column 14"},
      {R"([["user","hi",null,null,null,null,null,null]])",
       "trailing characters at line 1 column 40"},
      {R"([{"role":"user"},{"role":"user"},{"role":"x"}])",
       "unknown variant `x`, expected one of `system`, `developer`, `user`, `assistant`, "
       "`function`, `tool` at line 1 column 44"},
      {R"([7])", "invalid type: integer `7`, expected struct ChatMessage at line 1 column 2"},
  };
  for (const auto& c : cases)
    testing::expect_text_reads<Messages>(c);
}

TEST(ChatCompletionMessageTest, KeepsPresenceAsSent) {
  const auto messages = zazava::json::from_json<Messages>(
      R"([{"role":"user","content":[]},{"role":"assistant","tool_calls":[]},)"
      R"({"role":"assistant","tool_calls":null,"content":""},)"
      R"({"role":"user","audio":{"data":"d","format":"wav"},"tool_call_id":"t"}])");
  ASSERT_TRUE(messages) << messages.error();
  ASSERT_EQ(messages->size(), 4u);
  EXPECT_TRUE(std::get<std::vector<RequestContentPart>>(*(*messages)[0].content).empty());
  EXPECT_TRUE((*messages)[1].tool_calls && (*messages)[1].tool_calls->empty());
  EXPECT_FALSE((*messages)[2].tool_calls);
  EXPECT_EQ(std::get<std::string>(*(*messages)[2].content), "");
  EXPECT_EQ((*messages)[3].audio->format, "wav");
  EXPECT_EQ((*messages)[3].tool_call_id, "t");
}

TEST(ToolsTest, ReadsToolsAndFunctions) {
  const ReadCase cases[] = {
      {R"({"type":"function","function":{"name":"f"}})", ""},
      {R"({"type":"anything","function":{"name":"f"}})", ""},
      {R"({"function":{"name":"f"}})", "missing field `type` at line 1 column 25"},
      {R"({"type":"function","function":{"name":"f","description":null,"description":"d"}})",
       "duplicate field `description` at line 1 column 74"},
      {R"(["function",{"name":"f"}])", ""},
      {R"(["function"])",
       "invalid length 1, expected struct Tool with 2 elements at line 1 column 12"},
      {R"(["function",{"name":"f"},1])", "trailing characters at line 1 column 26"},
      {R"(["function",{"name":"f"},])", "trailing comma at line 1 column 26"},
      {R"({"type":"function","function":["f"]})",
       "invalid length 1, expected struct Function with 3 elements at line 1 column 35"},
      {R"("tool")", R"(invalid type: string "tool", expected struct Tool at line 1 column 6)"},
  };
  for (const auto& c : cases)
    testing::expect_text_reads<Tool>(c);

  const auto tool = zazava::json::from_json<Tool>(
      R"({"type":"function","function":{"name":"f","parameters":"{}"}})");
  ASSERT_TRUE(tool) << tool.error();
  EXPECT_FALSE(tool->function.description);
  EXPECT_EQ(*tool->function.parameters, boost::json::value("{}"));
  const auto no_parameters = zazava::json::from_json<Function>(R"({"name":"f","parameters":null})");
  EXPECT_FALSE(no_parameters->parameters);

  using Tools = std::optional<std::vector<Tool>>;
  EXPECT_TRUE(zazava::json::from_json<Tools>("[]")->has_value());
  EXPECT_FALSE(zazava::json::from_json<Tools>("null")->has_value());
  EXPECT_EQ(zazava::json::from_json<Tools>("{}").error(),
            "invalid type: map, expected a sequence at line 1 column 0");
}

TEST(ToolsTest, ReadsTheToolChoiceAsAModeOrAFunction) {
  for (const auto mode : {R"("auto")", R"("none")", R"("required")", R"("")", R"("other")"}) {
    const auto choice = zazava::json::from_json<ToolChoice>(mode);
    ASSERT_TRUE(choice) << mode;
    EXPECT_EQ(std::get<std::string>(*choice), boost::json::parse(mode).as_string());
  }
  const auto function =
      zazava::json::from_json<ToolChoice>(R"({"type":"function","function":{"name":"f"}})");
  ASSERT_TRUE(function) << function.error();
  EXPECT_EQ(std::get<ToolChoiceFunction>(*function).function.name, "f");
  const auto positional = zazava::json::from_json<ToolChoice>(R"(["function",["f"]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(std::get<ToolChoiceFunction>(*positional).function.name, "f");

  const ReadCase failures[] = {
      {R"({"function":{"name":"f"}})",
       "data did not match any variant of untagged enum ToolChoice at line 1 column 25"},
      {R"({"type":"function","function":{}})",
       "data did not match any variant of untagged enum ToolChoice at line 1 column 33"},
      {R"(1)", "data did not match any variant of untagged enum ToolChoice at line 1 column 1"},
      {R"(true)", "data did not match any variant of untagged enum ToolChoice at line 1 column 4"},
      {R"(["function",["f"],1])",
       "data did not match any variant of untagged enum ToolChoice at line 1 column 20"},
      {R"({"type":)", "EOF while parsing a value at line 1 column 8"},
  };
  for (const auto& c : failures)
    testing::expect_text_reads<ToolChoice>(c);
}

TEST(ToolsTest, ReadsStreamOptions) {
  const ReadCase cases[] = {
      {R"({"include_usage":true})", ""},
      {R"({})", ""},
      {R"({"include_usage":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 23)"},
      {R"([])",
       "invalid length 0, expected struct StreamOptions with 1 element at line 1 column 2"},
      {R"(5)", "invalid type: integer `5`, expected struct StreamOptions at line 1 column 1"},
  };
  for (const auto& c : cases)
    testing::expect_text_reads<StreamOptions>(c);
  EXPECT_EQ(zazava::json::from_json<StreamOptions>(R"({"include_usage":false})")->include_usage,
            false);
  EXPECT_FALSE(zazava::json::from_json<StreamOptions>(R"({"include_usage":null})")->include_usage);
}

}  // namespace
}  // namespace zelm::chat
