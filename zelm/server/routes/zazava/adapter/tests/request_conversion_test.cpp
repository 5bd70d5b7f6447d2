#include "zelm/server/routes/zazava/adapter/request_conversion.h"

#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

ZazavaResponsesRequest request_of(std::string_view body) {
  auto parsed = parse_target_responses_request(J(body));
  EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().message);
  return parsed ? std::move(*parsed) : ZazavaResponsesRequest{};
}

ZazavaTarget target_of(std::string provider = "openai") {
  ZazavaTarget target;
  target.target_id = "t1";
  target.provider_type = std::move(provider);
  return target;
}

std::string messages_of(std::string_view body, std::string provider = "openai",
                        const ReasoningReplayMap& replay = {}) {
  const auto converted =
      responses_request_to_chat_request(request_of(body), target_of(provider), replay);
  EXPECT_TRUE(converted) << (converted ? "" : converted.error().message);
  return converted ? S(converted->body.at("messages")) : std::string();
}

std::string error_code_of(std::string_view body) {
  const auto converted = responses_request_to_chat_request(request_of(body), target_of(), {});
  return converted ? "ok" : converted.error().code;
}

TEST(ResponsesRequest, ReadingAndChecks) {
  struct Case {
    std::string_view body, code, message;
  };
  for (const auto& c : {
           Case{R"({"input":"x"})", "invalid_request_json",
                "invalid Responses request JSON: missing field `model`"},
           Case{R"({"model":"m","input":"x","tools":null})", "invalid_request_json", ""},
           Case{R"({"model":"m","input":"x","max_output_tokens":-1})", "invalid_request_json", ""},
           Case{R"({"model":"m","input":"x","max_output_tokens":1.5})", "invalid_request_json", ""},
           Case{R"({"model":"m","input":"x","stream":true,"stream":false})", "invalid_request_json",
                "invalid Responses request JSON: duplicate field `stream`"},
           Case{R"({"model":"   ","input":"x"})", "invalid_request", "model must not be empty"},
           Case{R"({"model":"m","messages":[]})", "missing_input",
                "Responses request must include input or messages for stateless chat backends"},
           Case{R"({"model":"m","input":null})", "missing_input", ""},
           Case{R"({"model":"m","input":"x","background":true,"prompt":{}})",
                "unsupported_background", ""},
           Case{R"({"model":"m","input":"x","prompt":{}})", "unsupported_prompt_reference", ""},
       }) {
    const auto parsed = parse_target_responses_request(c.body);
    ASSERT_FALSE(parsed) << c.body << " read as model=" << (parsed ? parsed->model : "");
    EXPECT_EQ(parsed.error().code, c.code) << c.body;
    EXPECT_EQ(parsed.error().status, 400);
    if (!c.message.empty()) {
      EXPECT_EQ(parsed.error().message, c.message);
    }
  }
  const auto ok = parse_target_responses_request(J(
      R"({"model":"m","input":"","temperature":1,"max_output_tokens":4294967295,"truncation":"auto","prompt":null,"background":false})"));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->tools.empty());
  EXPECT_EQ(*ok->temperature, 1.0f);
  EXPECT_EQ(*ok->max_output_tokens, 4294967295u);
}

TEST(ResponsesRequest, ReplayCallIds) {
  const auto request = request_of(R"({"model":"m",
    "input":[{"type":"function_call","call_id":"b"},{"type":"function_call","id":"a"},
             {"type":"function_call","call_id":"b"},{"type":"function_call","call_id":5,"id":"z"},
             {"type":"message","content":{"type":"function_call","call_id":"hidden"}}],
    "messages":[{"role":"assistant","tool_calls":[{"id":"c"},{"id":1}]}]})");
  EXPECT_EQ(collect_replay_call_ids(request), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RequestConversion, InputShapes) {
  struct Case {
    std::string_view body, expected;
  };
  for (
      const auto& c : {
          Case{R"({"model":"m","input":""})", R"([{"content":"","role":"user"}])"},
          Case{R"({"model":"m","instructions":"  be brief ","input":"hi"})",
               R"([{"content":"be brief","role":"system"},{"content":"hi","role":"user"}])"},
          // An assistant message absorbs the calls after it; outputs follow.
          Case{
              R"({"model":"m","input":[
                {"type":"message","role":"assistant","content":[{"type":"output_text","text":"ok"}]},
                {"type":"function_call","call_id":"A","name":"f","arguments":"{}"},
                {"type":"function_call","call_id":"B","name":"g","arguments":"{\"x\":1}"},
                {"type":"function_call_output","call_id":"A","output":"{\"output\":\"done\"}"},
                {"type":"function_call_output","call_id":"B","output":[{"type":"input_text","text":"a"},{"type":"input_text","text":"b"}]}]})",
              R"([{"content":"ok","role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"},{"function":{"arguments":"{\"x\":1}","name":"g"},"id":"B","type":"function"}]},{"content":"done","role":"tool","tool_call_id":"A"},{"content":"a\nb","role":"tool","tool_call_id":"B"}])"},
          Case{
              R"({"model":"m","input":[
                {"type":"function_call","call_id":"A","name":"f"},
                {"type":"message","role":"user","content":"u"},
                {"type":"function_call","call_id":"B","name":"f"}]})",
              R"([{"content":"","role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"}]},{"content":"u","role":"user"},{"content":"","role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"B","type":"function"}]}])"},
          Case{
              R"({"model":"m","input":[
                {"type":"function_call_output","call_id":"A","output":"[1,2]"},
                {"type":"custom_tool_call_output","call_id":"B","output":[{"type":"input_image","image_url":"u"}]},
                {"type":"function_call_output","call_id":"C","output":[{"body":"x","text":"y"}]},
                {"type":"function_call_output","call_id":"D"},
                {"type":"message","role":"tool","call_id":"","content":[{"text":"t"},7]},
                {"type":"message","role":"developer","content":"d"},
                {"type":"message","role":"critic","content":"c"}]})",
              R"([{"content":"[1,2]","role":"tool","tool_call_id":"A"},{"content":"[{\"image_url\":\"u\",\"type\":\"input_image\"}]","role":"tool","tool_call_id":"B"},{"content":"x","role":"tool","tool_call_id":"C"},{"content":"","role":"tool","tool_call_id":"D"},{"content":"t","role":"tool","tool_call_id":""},{"content":"d","role":"system"},{"content":"c","role":"user"}])"},
      }) {
    EXPECT_EQ(messages_of(c.body), c.expected) << c.body;
  }
}

TEST(RequestConversion, RefusedInputs) {
  struct Case {
    std::string_view body, code;
  };
  for (const auto& c : {
           Case{R"({"model":"m","input":[]})", "missing_input"},
           Case{R"({"model":"m","instructions":"  ","input":[]})", "missing_input"},
           Case{R"({"model":"m","input":5})", "invalid_input"},
           Case{R"({"model":"m","input":{"type":"message"}})", "invalid_input"},
           Case{R"({"model":"m","input":[{"role":"user","content":"hi"}]})",
                "unsupported_response_item"},
           Case{R"({"model":"m","input":[{"type":"item_reference","id":"x"}]})",
                "unsupported_item_reference"},
           Case{R"({"model":"m","input":[{"type":"function_call_output","call_id":" "}]})",
                "missing_call_id"},
           Case{R"({"model":"m","input":[{"type":"message","role":"tool","tool_call_id":5}]})",
                "missing_tool_call_id"},
           Case{R"({"model":"m","messages":["x"]})", "invalid_message"},
           Case{R"({"model":"m","messages":[{"role":"tool","content":"x"}]})",
                "missing_tool_call_id"},
           Case{R"({"model":"m","input":"x","tools":[{"type":"file_search"}]})",
                "unsupported_tool"},
       }) {
    EXPECT_EQ(error_code_of(c.body), c.code) << c.body;
  }
  const auto converted = responses_request_to_chat_request(
      request_of(R"({"model":"m","input":[{"role":"user","content":"hi"}]})"), target_of(), {});
  EXPECT_EQ(converted.error().message,
            "unsupported Responses input item type `` for Zelm chat target");
}

TEST(RequestConversion, ReasoningItemsAndSuppliers) {
  // A blank second reasoning clears the first.
  const auto cleared =
      R"({"model":"m","input":[{"type":"reasoning","text":"r1"},{"type":"reasoning","text":""},
      {"type":"function_call","call_id":"A","name":"f"}]})";
  EXPECT_EQ(
      messages_of(cleared, "deepseek"),
      R"J([{"content":"","reasoning_content":"(reasoning omitted)","role":"assistant","tool_calls":[{"function":{"arguments":"{}","name":"f"},"id":"A","type":"function"}]}])J");
  const auto kept =
      R"({"model":"m","input":[{"type":"reasoning","content":[{"text":" r1 ","body":"no"}]},
      {"type":"message","role":"assistant","content":"a"}]})";
  EXPECT_EQ(messages_of(kept, " DeepSeek "),
            R"([{"content":"a","reasoning_content":"r1","role":"assistant"}])");
  // Other suppliers never see reasoning_content.
  EXPECT_EQ(messages_of(kept, "openai"), R"([{"content":"a","role":"assistant"}])");
  EXPECT_EQ(
      messages_of(
          R"({"model":"m","messages":[{"role":"assistant","content":"x","reasoning_content":"y"}]})",
          "mimo"),
      R"([{"content":"x","role":"assistant"}])");
}

TEST(RequestConversion, DeepSeekReplayAndPlaceholder) {
  const auto body = R"({"model":"m","instructions":"sys","messages":[
      {"role":"assistant","tool_calls":[{"id":"c1","type":"function","function":{"name":"f","arguments":"{}"}},{"id":"c2","type":"function","function":{"name":"f","arguments":"{}"}}]},
      {"role":"assistant","reasoning_content":"x","tool_calls":[{"id":"c3"}]},
      {"role":"assistant","reasoning_content":"  ","tool_calls":[{"id":"c4"}]},
      {"role":"assistant","tool_calls":[]}]})";
  const auto replayed = J(messages_of(body, "deepseek", {{"c2", "because"}}));
  EXPECT_EQ(replayed.at(1).at("reasoning_content"), "because");
  EXPECT_EQ(replayed.at(2).at("reasoning_content"), "x");
  EXPECT_EQ(replayed.at(3).at("reasoning_content"), "(reasoning omitted)");
  EXPECT_FALSE(replayed.at(4).as_object().contains("reasoning_content"));
}

TEST(RequestConversion, ChatMessagesWithNamespacedToolCalls) {
  const auto body =
      R"({"model":"m","tools":[{"type":"namespace","name":"crm","tools":[{"type":"function","name":"get"}]}],
    "messages":[{"role":"assistant","tool_calls":[
      {"id":"1","type":"function","namespace":"crm","name":"get","arguments":"{\"a\":1}"},
      {"id":"2","type":"function","function":{"name":"get","namespace":"crm","arguments":"{}"}},
      {"id":"3","type":"function","function":{"name":"plain","arguments":"{}"}}]}]})";
  EXPECT_EQ(
      messages_of(body),
      R"([{"role":"assistant","tool_calls":[{"arguments":"{\"a\":1}","function":{"arguments":"{\"a\":1}","name":"crm_get"},"id":"1","type":"function"},{"function":{"arguments":"{}","name":"crm_get"},"id":"2","type":"function"},{"function":{"arguments":"{}","name":"plain"},"id":"3","type":"function"}]}])");
}

TEST(RequestConversion, ModelFallsBackToTheTargetModel) {
  auto target = target_of();
  target.model = " tm ";
  ZazavaResponsesRequest request;
  request.model = "  ";
  request.input = J(R"("x")");
  const auto result = responses_request_to_chat_request(request, target, {});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->model, "tm");
  EXPECT_EQ(result->body.at("model"), "tm");
}

}  // namespace
}  // namespace zelm::target_route
