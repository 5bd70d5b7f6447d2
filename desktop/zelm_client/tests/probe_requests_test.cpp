// The supplier test's probe bodies and the reading of answers.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/zelm_client/probe_requests.h"

namespace zazava::zelm_client {
namespace {

namespace js = boost::json;

TEST(ProbeRequests, BodiesAndTheirModel) {
  app_state::ProviderDefinition provider;
  app_state::ZelmSupplierSidecarConfig config;
  config.model = "   ";
  EXPECT_EQ(zelm_probe_model(provider, config), std::nullopt);
  EXPECT_EQ(build_zelm_text_probe(std::nullopt),
            js::parse(R"({"model":"zelm-smoke-test","input":[{"type":"message","role":"user",)"
                      R"("content":[{"type":"input_text","text":"Reply with exactly: zelm-ok"}]}],)"
                      R"("max_output_tokens":32,"stream":false})"));
  provider.model = " from-provider ";
  EXPECT_EQ(zelm_probe_model(provider, config), "from-provider");
  config.model = " own ";
  EXPECT_EQ(zelm_probe_model(provider, config), "own");

  const auto tool = build_zelm_tool_probe(std::string("m"));
  EXPECT_EQ(tool.at("input").at(0).at("content"), "Call the echo tool with value zelm-ok.");
  EXPECT_EQ(tool.at("tools").at(0).at("parameters").at("required"), js::parse(R"(["value"])"));
  EXPECT_EQ(tool.at("tool_choice"), "auto");
  EXPECT_FALSE(tool.as_object().contains("max_output_tokens"));

  const auto image = build_zelm_image_probe(std::nullopt);
  const auto& parts = image.at("input").at(0).at("content").as_array();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[1].at("detail"), "high");
  const std::string url(parts[1].at("image_url").as_string());
  EXPECT_TRUE(url.starts_with("data:image/png;base64,iVBORw0KGgo")) << "a PNG signature";
  EXPECT_EQ(image.at("temperature"), 0);
  EXPECT_EQ(image.at("max_output_tokens"), 96);
}

TEST(ReplyText, CollectedFromEveryAnswerShape) {
  struct Case {
    const char* answer;
    const char* text;
  };
  for (const auto& c : {
           Case{R"({"output_text":"direct","output":[{"content":"ignored"}]})", "direct"},
           Case{R"({"output_text":"  ","output":[{"type":"reasoning","text":"thinking",)"
                R"("content":[{"type":"output_text","text":"red circle"}]}]})",
                "red circle"},
           Case{R"({"output":[{"content":[{"type":"output_text","text":5,"content":"x"}]}]})", "x"},
           Case{R"({"output":[{"text":"  ","content":"skipped"},{"content":["a",["b"]]}]})",
                "a\nb"},
           Case{R"({"output":[],"choices":[{"text":"t","message":{"content":"m"},)"
                R"("delta":{"content":[{"text":"d"}]}}]})",
                "t\nm\nd"},
           Case{R"({"choices":[]})", ""},
           Case{R"([1,2])", ""},
       }) {
    EXPECT_EQ(extract_response_text(js::parse(c.answer)), c.text) << c.answer;
  }
}

TEST(ReplyText, ImageProbeRecognition) {
  const auto& words = image_probe_reference_words();
  EXPECT_TRUE(reply_contains_all_words("RED CIRCLE BLUE SQUARE MIMO", words));
  EXPECT_TRUE(reply_contains_all_words("redcircle bluesquare mimosa", words));
  EXPECT_FALSE(reply_contains_all_words("a red circle and a blue square", words));
  EXPECT_FALSE(reply_contains_all_words("   ", words));
}

}  // namespace
}  // namespace zazava::zelm_client
