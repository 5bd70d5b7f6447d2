// The per-supplier summaries of the diagnostics.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "desktop/zelm_client/diagnostics.h"

namespace zazava::zelm_client {
namespace {

using app_state::ProviderDefinition;
using app_state::SupplierDefinition;
using app_state::ZelmStore;
using app_state::ZelmSupplierSidecarConfig;

SupplierDefinition supplier_of(std::string id, std::string wire_api, bool requires_auth = false,
                               std::string token = "") {
  SupplierDefinition supplier;
  supplier.id = id;
  supplier.name = "Name " + id;
  supplier.base_url = "https://" + id + ".example/v1";
  supplier.wire_api = std::move(wire_api);
  supplier.requires_dadeze_auth = requires_auth;
  supplier.experimental_bearer_token = std::move(token);
  return supplier;
}

ZelmSupplierSidecarConfig config_of(std::string id, std::optional<std::string> type,
                                    bool enabled = true) {
  ZelmSupplierSidecarConfig config;
  config.supplier_id = std::move(id);
  config.provider_type = std::move(type);
  config.enabled = enabled;
  return config;
}

TEST(SupplierSummaries, StatusRowsInOrder) {
  ZelmStore store;
  store.runtime.unsupported_multimodal_policy = " strip_with_notice ";
  store.suppliers = {config_of("resp", "deepseek"), config_of("off", "   ", false),
                     config_of("notype", " "),      config_of("auth", "deepseek"),
                     config_of("ok", "deepseek"),   config_of("lonely", "deepseek"),
                     config_of("ok", "custom")};
  std::vector<SupplierDefinition> suppliers{supplier_of("resp", "responses"),
                                            supplier_of("Chat", "Chat/Completions"),
                                            supplier_of("none", " chat/completions "),
                                            supplier_of("off", "chat/completions"),
                                            supplier_of("notype", "chat/completions"),
                                            supplier_of("auth", "chat/completions", true, "  "),
                                            supplier_of("ok", "chat/completions"),
                                            supplier_of("lonely", "chat/completions")};
  ProviderDefinition linked;
  linked.name = "Linked";
  linked.default_supplier_id = "ok";
  linked.model = " linked-model ";
  ProviderDefinition second = linked;
  second.name = "Second";
  second.model = "other";

  const auto summaries = build_zelm_supplier_summaries(store, {linked, second}, suppliers);
  struct Row {
    std::string status;
    bool enabled, configured;
    std::optional<std::string> message;
  };
  const Row expected[] = {
      {"direct", false, true, "Native Responses supplier; Zelm is not required."},
      {"direct", false, true, "Native Responses supplier; Zelm is not required."},
      {"needs_setup", false, false,
       "Chat Completions supplier needs an Zelm provider preset before Codex can use it safely."},
      {"disabled", false, false, "Zelm config exists but is disabled for this supplier."},
      {"needs_setup", true, false,
       "providerType is required; Zelm never guesses supplier semantics from URL."},
      {"error", true, true, "Supplier requires DadeZE-style auth but has no token configured."},
      {"configured", true, true, std::nullopt},
      {"configured", true, true,
       "No provider currently points at this supplier; test uses a synthetic provider identity."},
  };
  ASSERT_EQ(summaries.size(), std::size(expected));
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    SCOPED_TRACE(suppliers[i].id);
    EXPECT_EQ(summaries[i].status, expected[i].status);
    EXPECT_EQ(summaries[i].enabled, expected[i].enabled);
    EXPECT_EQ(summaries[i].configured, expected[i].configured);
    EXPECT_EQ(summaries[i].message, expected[i].message);
  }
  // A Responses supplier with a config still carries the config's capability.
  EXPECT_EQ(summaries[0].capability_source, "preset_default");
  // No config: fixed values, policy as stored, no warning.
  EXPECT_EQ(summaries[2].capability_source, "unknown_fail_closed");
  EXPECT_EQ(summaries[2].capability_warning, std::nullopt);
  EXPECT_EQ(summaries[2].unsupported_multimodal_policy, " strip_with_notice ");
  // The first config of an id counts; the model comes from the first linked provider.
  const auto& ok = summaries[6];
  EXPECT_EQ(ok.provider_type, "deepseek");
  EXPECT_EQ(ok.model, "linked-model");
  EXPECT_EQ(ok.linked_provider_count, 2u);
  EXPECT_EQ(ok.linked_provider_names, (std::vector<std::string>{"Linked", "Second"}));
  EXPECT_EQ(ok.subagent_preferred_model, "deepseek-v4-flash");
  EXPECT_EQ(ok.unsupported_multimodal_policy, "fail");
  EXPECT_FALSE(summaries[5].has_token);
}

TEST(SupplierSummaries, VerificationFieldsFromTheLastProbe) {
  struct Case {
    const char* probe;
    std::optional<std::uint64_t> at;
    std::optional<std::string> status;
    std::vector<std::string> capabilities;
    bool live;
  };
  for (
      const auto& c : {
          Case{
              R"({"status":"pass","verifiedAtMs":12,"capabilities":["text",3,"tools"],"live":true})",
              12,
              "pass",
              {"text", "tools"},
              true},
          Case{R"({"status":"fail","verifiedAtMs":12,"capabilities":["text"],"live":true})",
               std::nullopt,
               "fail",
               {},
               false},
          Case{R"({"status":"pass","verifiedAtMs":"12","verified_at_ms":3,"live":"yes"})",
               std::nullopt,
               "pass",
               {},
               false},
          Case{R"({"status":7})", std::nullopt, std::nullopt, {}, false},
      }) {
    ZelmStore store;
    auto config = config_of("s", "deepseek");
    config.settings["lastProbe"] = boost::json::parse(c.probe);
    store.suppliers = {config};
    const auto summary =
        build_zelm_supplier_summaries(store, {}, {supplier_of("s", "chat/completions")});
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].verified_at_ms, c.at) << c.probe;
    EXPECT_EQ(summary[0].verified_status, c.status) << c.probe;
    EXPECT_EQ(summary[0].verified_capabilities, c.capabilities) << c.probe;
    EXPECT_EQ(summary[0].verified_live, c.live) << c.probe;
  }
  EXPECT_TRUE(build_zelm_supplier_summaries(ZelmStore{}, {}, {}).empty());
}

TEST(SupplierSummaries, WrittenWithAll32Keys) {
  const auto summaries =
      build_zelm_supplier_summaries(ZelmStore{}, {}, {supplier_of("s", "responses")});
  const auto value = json::to_value(summaries[0]);
  EXPECT_EQ(value.as_object().size(), 32u);
  EXPECT_EQ(value.as_object().begin()->key(), "supplierId");
  EXPECT_EQ((value.as_object().end() - 1)->key(), "message");
}

}  // namespace
}  // namespace zazava::zelm_client
