#include "zelm/server/routes/zazava/adapter/multimodal_policy.h"

#include "zelm/server/routes/zazava/adapter/tests/test_json.h"

#include <gtest/gtest.h>

namespace zelm::target_route {
namespace {

using testing::J;
using testing::S;

ZazavaTarget text_only() {
  ZazavaTarget target;
  target.target_id = "t1";
  return target;
}

TEST(MultimodalPolicy, TextOnlyTargetRefusesImagesNamingTheSource) {
  const auto content = J(R"([{"type":"input_text","text":"look"},
    {"type":"input_image","image_url":"data:a"},{"type":"input_image","image_url":"data:b"}])");
  const auto result = apply_multimodal_policy(content, text_only(), "m1");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, "unsupported_multimodal_content");
  EXPECT_EQ(result.error().message,
            "target `t1` model `m1` capability does not support 2 image input(s). Switch to a "
            "supplier with matching inputModalities or explicitly enable strip_with_notice.");
}

TEST(MultimodalPolicy, StripWithNoticeTurnsPartsIntoNotices) {
  auto target = text_only();
  target.unsupported_multimodal_policy = UnsupportedMultimodalPolicy::strip_with_notice;
  const std::string long_url = "data:image/png;base64," + std::string(478, 'A');
  boost::json::array parts{boost::json::object{{"type", "input_text"}, {"text", "look"}},
                           boost::json::object{{"type", "input_image"}, {"image_url", long_url}},
                           boost::json::object{{"type", "input_file"}, {"filename", "a.pdf"}},
                           boost::json::object{{"type", "reasoning"}, {"text", "gone"}}};
  const auto result = apply_multimodal_policy(boost::json::value(parts), target, "m");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->as_string(),
            "look\n[Zelm notice: 1 image attachment was omitted because this supplier does not "
            "support that input modality. Label: " +
                long_url.substr(0, 120) +
                "...]\n[Zelm notice: 1 file attachment was omitted because this supplier does "
                "not support that input modality. Label: a.pdf]");
}

TEST(MultimodalPolicy, MultimodalTargetKeepsImagesAsParts) {
  auto target = text_only();
  target.capability = TargetCapability::multimodal;
  const auto result = apply_multimodal_policy(
      J(R"([{"type":"input_text","text":"a"},{"type":"input_image","image_url":{"url":"u","detail":"low"},"detail":"high"},
            {"type":"input_image","image_url":"v","detail":"auto"}])"),
      target, "m");
  ASSERT_TRUE(result);
  EXPECT_EQ(
      S(*result),
      R"([{"text":"a","type":"text"},{"image_url":{"detail":"low","url":"u"},"type":"image_url"},{"image_url":{"detail":"auto","url":"v"},"type":"image_url"}])");
  // Audio is not claimed: refused under "fail".
  EXPECT_FALSE(apply_multimodal_policy(J(R"([{"type":"input_audio"}])"), target, "m"));
}

TEST(MultimodalPolicy, ClaimedButUnforwardableKindsAndBadParts) {
  auto target = text_only();
  target.input_modalities =
      ModalitySet{InputModality::text, InputModality::audio, InputModality::image};
  struct Case {
    std::string_view content, code, message;
  };
  for (const auto& c : {
           Case{R"([{"type":"input_audio"}])", "unsupported_multimodal_content",
                "input_audio is not supported by this Zelm chat adapter profile"},
           Case{R"([{"type":"input_image"}])", "invalid_image_input",
                "input_image part is missing image_url"},
           Case{R"([{"type":"input_image","image_url":{"url":5}}])", "invalid_image_input",
                "input_image part is missing image_url"},
           Case{R"([{"type":"image"}])", "unsupported_content_part",
                "unsupported Responses content part `image` for Zelm chat target"},
           Case{R"([{"text":"x"}])", "unsupported_content_part",
                "unsupported Responses content part `` for Zelm chat target"},
       }) {
    const auto result = apply_multimodal_policy(J(c.content), target, "m");
    ASSERT_FALSE(result) << c.content;
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(MultimodalPolicy, ModelCapabilityLookup) {
  auto target = text_only();
  target.model = " dflt ";
  target.model_capabilities["GPT-4o"] =
      ZazavaModelCapability{{InputModality::text, InputModality::image}, {}};
  target.model_capabilities["dflt"] = ZazavaModelCapability{};
  EXPECT_NE(find_target_model_capability(target, "  gpt-4o "), nullptr);
  EXPECT_TRUE(target_supports_modality(target, "gpt-4o", InputModality::image));
  // An empty per-model set defers to the target, but the message names the entry.
  const auto refused =
      apply_multimodal_policy(J(R"([{"type":"input_image","image_url":"u"}])"), target, " ");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("modelCapabilities"), std::string::npos);
  // A present but empty target set accepts nothing.
  auto none = text_only();
  none.input_modalities = ModalitySet{};
  EXPECT_FALSE(target_supports_modality(none, "m", InputModality::text));
}

TEST(MultimodalPolicy, NonArrayContent) {
  const auto target = text_only();
  EXPECT_EQ(S(*apply_multimodal_policy(J("null"), target, "m")), R"("")");
  EXPECT_EQ(S(*apply_multimodal_policy(J("42"), target, "m")), R"("42")");
  EXPECT_EQ(S(*apply_multimodal_policy(J(R"({"b":1,"a":2})"), target, "m")),
            R"("{\"a\":2,\"b\":1}")");
  EXPECT_EQ(S(*apply_multimodal_policy(J(R"([{"type":"text","text":5}])"), target, "m")), R"("")");
}

}  // namespace
}  // namespace zelm::target_route
