// Capability resolution from the supplier settings and the provider presets,
// and the small supplier lookups it rests on.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "desktop/zelm_client/capability_resolution.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

using app_state::ZelmRuntimeConfig;
using app_state::ZelmSupplierSidecarConfig;

ZelmSupplierSidecarConfig config_of(std::optional<std::string> type,
                                    std::string_view settings = "{}",
                                    std::optional<std::string> capability = std::nullopt) {
  ZelmSupplierSidecarConfig config;
  config.supplier_id = "s";
  config.enabled = true;
  config.provider_type = std::move(type);
  config.capability = std::move(capability);
  config.settings = boost::json::parse(settings).as_object();
  return config;
}

ZelmResolvedCapability resolve(const ZelmSupplierSidecarConfig& config,
                               std::optional<std::string> model) {
  return resolve_zelm_model_capability(ZelmRuntimeConfig{}, config, config.provider_type,
                                       std::move(model));
}

// Compact view of the fields a case checks.
std::string summary(const ZelmResolvedCapability& c) {
  std::string modalities;
  for (const auto& m : c.input_modalities)
    modalities += (modalities.empty() ? "" : "+") + m;
  return c.source + " " + c.capability + " " + modalities +
         " tools=" + (c.tool_calling ? "1" : "0") + " stream=" + (c.streaming ? "1" : "0") +
         " reasoning=" + c.reasoning + " structured=" + (c.structured_output ? "1" : "0") +
         " url=" + (c.supports_url_images ? "1" : "0") +
         " b64=" + (c.supports_base64_images ? "1" : "0") +
         " ctx=" + (c.context_window ? std::to_string(*c.context_window) : "null");
}

TEST(CapabilityResolution, SourcesPrecedenceAndOverrides) {
  struct Case {
    const char* what;
    ZelmSupplierSidecarConfig config;
    std::optional<std::string> model;
    std::string expected;
  };
  const Case cases[] = {
      {"deepseek preset default", config_of("deepseek"), "deepseek-v4-pro",
       "preset_default text_only text tools=1 stream=1 reasoning=provider_specific structured=0 "
       "url=0 b64=0 ctx=1000000"},
      {"mimo preset model, loose match", config_of(" Xiaomi_MiMo "), " MIMO-v2.5 ",
       "preset_model multimodal text+image tools=1 stream=1 reasoning=provider_specific "
       "structured=0 url=1 b64=1 ctx=1000000"},
      {"mimo pro", config_of("xiaomi_mimo"), "mimo-v2.5-pro",
       "preset_model text_only text tools=1 stream=1 reasoning=provider_specific structured=0 "
       "url=0 b64=0 ctx=1000000"},
      {"mimo unknown model", config_of("xiaomi_mimo"), "other",
       "preset_default text_only text tools=1 stream=1 reasoning=provider_specific structured=0 "
       "url=0 b64=0 ctx=null"},
      {"custom multimodal override", config_of("custom", "{}", "MultiModal"), std::nullopt,
       "override multimodal text+image tools=1 stream=1 reasoning=none structured=0 url=0 b64=0 "
       "ctx=null"},
      {"custom text_only", config_of("custom", "{}", "text_only"), std::nullopt,
       "preset_default text_only text tools=1 stream=1 reasoning=none structured=0 url=0 b64=0 "
       "ctx=null"},
      {"override without any declaration",
       config_of("nopreset", R"({"capabilityOverride":true})", "multimodal"), std::nullopt,
       "override multimodal text+image tools=1 stream=1 reasoning=none structured=0 url=0 b64=1 "
       "ctx=null"},
      {"manual source", config_of("nopreset", R"({"capabilitySource":"manual"})"), std::nullopt,
       "override text_only text tools=1 stream=1 reasoning=none structured=0 url=0 b64=0 ctx=null"},
      {"Manual is no override", config_of("nopreset", R"({"capabilitySource":"Manual"})"),
       std::nullopt,
       "unknown_fail_closed text_only text tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"string true is no override", config_of("nopreset", R"({"capabilityOverride":"true"})"),
       std::nullopt,
       "unknown_fail_closed text_only text tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"empty default declares nothing",
       config_of("nopreset",
                 R"({"defaultModelCapability":{},"default_model_capability":{"toolCalling":1}})"),
       std::nullopt,
       "unknown_fail_closed text_only text tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"context window text",
       config_of("nopreset", R"({"defaultModelCapability":{"contextWindow":" 32_768 "}})"),
       std::nullopt,
       "settings_default text_only text tools=0 stream=1 reasoning=none structured=0 url=0 b64=0 "
       "ctx=32768"},
      {"vision fallback",
       config_of("nopreset",
                 R"({"defaultModelCapability":{"inputModalities":5,"supportsVision":"yes"}})"),
       std::nullopt,
       "settings_default multimodal text+image tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"given list beats vision",
       config_of("nopreset",
                 R"({"defaultModelCapability":{"inputModalities":[],"supportsVision":true}})"),
       std::nullopt,
       "settings_default text_only text tools=0 stream=1 reasoning=none structured=0 url=0 b64=0 "
       "ctx=null"},
      {"settings model over settings default",
       config_of(
           "nopreset",
           R"({"defaultModelCapability":{"toolCalling":false,"reasoning":true},"modelCapabilities":{"M1":{"inputModalities":"image"}}})"),
       "m1",
       "settings_model multimodal text+image tools=0 stream=1 reasoning=provider_specific "
       "structured=0 url=0 b64=0 ctx=null"},
      {"array under modelCapabilities hides the snake form",
       config_of("nopreset",
                 R"({"modelCapabilities":[],"model_capabilities":{"m":{"toolCalling":true}}})"),
       "m",
       "unknown_fail_closed text_only text tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"entry that is no object ends the search",
       config_of("nopreset",
                 R"({"modelCapabilities":{"M":"multimodal","m":{"toolCalling":true}}})"),
       "m",
       "unknown_fail_closed text_only text tools=0 stream=1 reasoning=none structured=0 url=0 "
       "b64=0 ctx=null"},
      {"blank reasoning falls back to supportsThinking",
       config_of("nopreset",
                 R"({"defaultModelCapability":{"reasoning":"  ","supportsThinking":"no"}})"),
       std::nullopt,
       "settings_default text_only text tools=0 stream=1 reasoning=none structured=0 url=0 b64=0 "
       "ctx=null"},
      {"reasoning text kept as given",
       config_of("nopreset", R"({"defaultModelCapability":{"reasoning":"true"}})"), std::nullopt,
       "settings_default text_only text tools=0 stream=1 reasoning=true structured=0 url=0 b64=0 "
       "ctx=null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(summary(resolve(c.config, c.model)), c.expected) << c.what;
  }
}

TEST(CapabilityResolution, FailClosedCarriesTheWarningAndProbeTimesStamp) {
  auto unknown = config_of("nopreset");
  auto resolved = resolve(unknown, "m");
  EXPECT_EQ(resolved.warning, std::string(kUnknownCapabilityWarning));
  EXPECT_EQ(resolved.verified_at_ms, std::nullopt);
  EXPECT_EQ(resolved.model, "m");

  unknown.settings["lastProbe"] = boost::json::parse(R"({"status":"pass","verifiedAtMs":77})");
  EXPECT_EQ(resolve(unknown, "m").verified_at_ms, 77u);
  unknown.settings["lastProbe"] = boost::json::parse(R"({"status":"fail","verifiedAtMs":77})");
  EXPECT_EQ(resolve(unknown, "m").verified_at_ms, std::nullopt);
  EXPECT_EQ(
      json::to_json(resolve(config_of("deepseek"), std::nullopt)),
      R"({"providerType":"deepseek","model":null,"declaredCapability":"text_only",)"
      R"("capability":"text_only","inputModalities":["text"],"toolCalling":true,"streaming":true,)"
      R"("reasoning":"provider_specific","structuredOutput":false,"supportsUrlImages":false,)"
      R"("supportsBase64Images":false,"contextWindow":1000000,"unsupportedMultimodalPolicy":"fail",)"
      R"("source":"preset_default","verifiedAtMs":null,"warning":null})");
}

TEST(CapabilityDeclaration, ValueRules) {
  auto modalities = [](std::string_view text) {
    auto declared = parse_zelm_capability_declaration(boost::json::parse(text));
    return declared ? declared->input_modalities.value_or(std::vector<std::string>{"?"})
                    : std::vector<std::string>{"none"};
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(modalities(R"({"inputModalities":"image"})"), (V{"text", "image"}));
  EXPECT_EQ(modalities(R"({"modalities":"Image, TEXT, audio"})"), (V{"image", "text"}));
  EXPECT_EQ(modalities(R"({"input_modalities":""})"), (V{"text"}));
  EXPECT_EQ(modalities(R"({"inputModalities":["image",3,"IMAGE"]})"), (V{"text", "image"}));

  auto window = [](std::string_view text) {
    auto declared = parse_zelm_capability_declaration(boost::json::parse(text));
    return declared ? declared->context_window : std::nullopt;
  };
  EXPECT_EQ(window(R"({"contextWindow":128000})"), 128000);
  EXPECT_EQ(window(R"({"contextWindow":"+42"})"), 42);
  for (const char* refused :
       {R"({"contextWindow":0})", R"({"contextWindow":-5})", R"({"contextWindow":128000.0})",
        R"({"contextWindow":"1,000"})", R"({"contextWindow":"10k"})", R"({"contextWindow":"-1"})",
        R"({"contextWindow":9223372036854775808})", R"({"contextWindow":"0"})"}) {
    EXPECT_EQ(window(refused), std::nullopt) << refused;
  }
  // The first present key decides, even when its value is unusable.
  EXPECT_EQ(window(R"({"contextWindow":"x","context_window":5})"), std::nullopt);

  EXPECT_EQ(parse_flexible_bool(boost::json::parse(R"(" YES ")")), true);
  EXPECT_EQ(parse_flexible_bool(boost::json::parse(R"("0")")), false);
  EXPECT_EQ(parse_flexible_bool(boost::json::parse("1")), std::nullopt);
  EXPECT_EQ(parse_flexible_bool(boost::json::parse(R"("")")), std::nullopt);
}

TEST(SupplierLookups, PresetsSubagentModelsPoliciesAndProbeTimes) {
  EXPECT_EQ(find_zelm_provider_preset(std::string("   ")), nullptr);
  EXPECT_EQ(find_zelm_provider_preset(std::nullopt), nullptr);
  ASSERT_NE(find_zelm_provider_preset(std::string(" DeepSeek ")), nullptr);

  auto config = config_of(" DEEPSEEK ");
  EXPECT_EQ(zelm_subagent_preferred_model(config), "deepseek-v4-flash");
  config.subagent_preferred_model = "   ";
  EXPECT_EQ(zelm_subagent_preferred_model(config), "deepseek-v4-flash");
  config.subagent_preferred_model = " mine ";
  EXPECT_EQ(zelm_subagent_preferred_model(config), "mine");
  EXPECT_EQ(zelm_subagent_preferred_model(config_of("nopreset")), std::nullopt);

  ZelmRuntimeConfig runtime;
  config.unsupported_multimodal_policy = " strip_with_notice ";
  EXPECT_EQ(effective_unsupported_multimodal_policy(runtime, config), "strip_with_notice");
  config.unsupported_multimodal_policy = "Fail";
  EXPECT_EQ(effective_unsupported_multimodal_policy(runtime, config), "fail");
  runtime.unsupported_multimodal_policy = " strip_with_notice";
  EXPECT_EQ(effective_unsupported_multimodal_policy(runtime, config), "strip_with_notice");

  struct ProbeCase {
    const char* probe;
    std::optional<std::uint64_t> expected;
  };
  for (const auto& c : {
           ProbeCase{R"({"status":"pass","verifiedAtMs":5})", 5},
           ProbeCase{R"({"status":"pass","verified_at_ms":6})", 6},
           ProbeCase{R"({"status":"pass","verifiedAtMs":1.5,"verified_at_ms":6})", std::nullopt},
           ProbeCase{R"({"status":"pass","verifiedAtMs":"5"})", std::nullopt},
           ProbeCase{R"({"status":"pass","verifiedAtMs":-5})", std::nullopt},
           ProbeCase{R"({"status":"Pass","verifiedAtMs":5})", std::nullopt},
           ProbeCase{R"({"verifiedAtMs":5})", std::nullopt},
       }) {
    auto probed = config_of("x");
    probed.settings["lastProbe"] = boost::json::parse(c.probe);
    EXPECT_EQ(zelm_supplier_probe_status(probed), c.expected) << c.probe;
  }
  EXPECT_EQ(normalize_multimodal_capability(std::string(" MultiModal ")), "multimodal");
  EXPECT_EQ(normalize_multimodal_capability(std::nullopt), "text_only");
  EXPECT_EQ(normalize_multimodal_capability(std::string("vision")), "text_only");
}

}  // namespace
}  // namespace zazava::zelm_client
