#include "zelm/server/routes/zazava/adapter/chat_body.h"

#include "zelm/server/routes/zazava/adapter/request_conversion.h"
#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

// The body members other than model and messages.
std::string params_of(std::string_view extra, std::string provider) {
  const auto body = J(std::string(R"({"model":"m","input":"x")") + std::string(extra) + "}");
  auto request = parse_target_responses_request(body);
  EXPECT_TRUE(request);
  ZazavaTarget target;
  target.target_id = "t";
  target.provider_type = std::move(provider);
  auto converted = responses_request_to_chat_request(*request, target, {});
  EXPECT_TRUE(converted);
  converted->body.erase("model");
  converted->body.erase("messages");
  return S(converted->body);
}

TEST(ChatBody, SupplierProfiles) {
  struct Case {
    std::string_view extra;
    std::string provider;
    std::string_view expected;
  };
  for (
      const auto& c : {
          Case{R"(,"temperature":0.7,"parallel_tool_calls":true)", " DeepSeek ",
               R"({"reasoning_effort":"high","stream":false,"thinking":{"type":"enabled"}})"},
          Case{R"(,"reasoning_effort":"xhigh")", "deepseek",
               R"({"reasoning_effort":"max","stream":false,"thinking":{"type":"enabled"}})"},
          Case{R"(,"reasoning_effort":"low")", "deepseek",
               R"({"reasoning_effort":"high","stream":false,"thinking":{"type":"enabled"}})"},
          Case{R"(,"reasoning_effort":"minimal")", "openai",
               R"({"reasoning_effort":"low","stream":false})"},
          Case{R"(,"reasoning_effort":"max")", "openai",
               R"({"reasoning_effort":"high","stream":false})"},
          Case{R"(,"reasoning_effort":"")", "openai", R"({"reasoning_effort":"","stream":false})"},
          Case{R"(,"reasoning":{"effort":"low"})", "openai",
               R"({"reasoning_effort":"low","stream":false})"},
          Case{R"(,"reasoning":{"effort":"low"},"reasoning_effort":"medium")", "openai",
               R"({"reasoning_effort":"medium","stream":false})"},
          Case{
              R"(,"max_output_tokens":100,"max_tokens":50,"reasoning_effort":"low","parallel_tool_calls":false)",
              "xiaomi_mimo", R"({"max_completion_tokens":100,"stream":false})"},
          Case{R"(,"max_output_tokens":100,"max_tokens":50)", "openai",
               R"({"max_tokens":50,"stream":false})"},
          Case{R"(,"max_output_tokens":100,"max_completion_tokens":80)", "openai",
               R"({"max_completion_tokens":80,"max_tokens":100,"stream":false})"},
          Case{R"(,"max_output_tokens":100,"parallel_tool_calls":true,"reasoning_effort":"low")",
               "deepseek-xiaomimimo",
               R"({"max_tokens":100,"stream":false,"thinking":{"type":"enabled"}})"},
          Case{R"(,"temperature":0.7,"top_p":1e39)", "openai",
               R"({"stream":false,"temperature":0.699999988079071})"},
          Case{R"(,"stream":true)", "openai",
               R"({"stream":true,"stream_options":{"include_usage":true}})"},
          Case{R"(,"stream":true,"stream_options":{"include_usage":false,"x":1})", "openai",
               R"({"stream":true,"stream_options":{"include_usage":true,"x":1}})"},
          Case{R"(,"stream_options":{"include_usage":true})", "openai",
               R"({"stream":false,"stream_options":{"include_usage":true}})"},
          Case{
              R"(,"text":{"format":{"type":"json_schema","name":"s"}},"user":"u","seed":-3,"metadata":{"k":"v"},"service_tier":"flex","stop":["x"],"store":true)",
              "openai",
              R"({"metadata":{"k":"v"},"response_format":{"name":"s","type":"json_schema"},"seed":-3,"service_tier":"flex","stop":["x"],"stream":false,"user":"u"})"},
      }) {
    EXPECT_EQ(params_of(c.extra, c.provider), c.expected) << c.extra << " / " << c.provider;
  }
}

TEST(ChatBody, ToolChoice) {
  struct Case {
    std::string_view choice, expected;
  };
  const auto tools =
      R"(,"tools":[{"type":"namespace","name":"crm","tools":[{"type":"function","name":"get"}]},{"type":"function","name":"f"}])";
  for (const auto& c : {
           Case{R"("required")", R"("required")"},
           Case{R"({"type":"allowed_tools","tools":[]})", R"("auto")"},
           Case{R"({"type":"allowed_tools","mode":"required"})", R"("required")"},
           Case{R"({"type":"custom","name":"f"})",
                R"({"function":{"name":"f"},"type":"function"})"},
           Case{R"({"type":"function","function":{"name":"get","namespace":"crm"}})",
                R"({"function":{"name":"crm_get"},"type":"function"})"},
           Case{R"({"type":"function","namespace":"crm","name":"get"})",
                R"({"function":{"name":"crm_get"},"type":"function"})"},
           Case{R"({"type":"web_search_preview"})", R"({"type":"web_search_preview"})"},
           Case{R"({"mode":"x"})", R"({"mode":"x"})"},
           Case{R"(true)", ""},
           Case{R"({"type":"function","function":{"name":5}})", ""},
       }) {
    const auto params =
        J(params_of(std::string(tools) + R"(,"tool_choice":)" + std::string(c.choice), "openai"));
    const auto* choice = params.as_object().if_contains("tool_choice");
    EXPECT_EQ(choice ? S(*choice) : std::string(), c.expected) << c.choice;
  }
}

}  // namespace
}  // namespace zelm::target_route
