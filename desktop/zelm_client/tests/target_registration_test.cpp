// Target ids, model lists and capability maps, and the registration with a
// running (fake) sidecar: tokens, the set of accepted targets, refusals.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/target_registration.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using app_state::ProviderDefinition;
using app_state::SupplierDefinition;
using app_state::ZelmRuntimeConfig;
using app_state::ZelmSupplierSidecarConfig;

struct Inputs {
  ProviderDefinition provider;
  SupplierDefinition supplier;
  ZelmRuntimeConfig runtime;
  ZelmSupplierSidecarConfig config;

  Inputs() {
    provider.id = "p1";
    provider.name = "Provider";
    provider.model = "provider-model";
    supplier.id = "s1";
    supplier.name = "Supplier";
    supplier.base_url = "https://chat.example/v1";
    supplier.wire_api = "chat/completions";
    supplier.experimental_bearer_token = "upstream-secret";
    config.supplier_id = "s1";
    config.enabled = true;
    config.provider_type = "deepseek";
  }

  std::string target_id() const {
    const auto models = build_zelm_target_models(provider, config);
    const auto capability = resolve_zelm_model_capability(runtime, config, config.provider_type,
                                                          zelm_effective_model(provider, config));
    return zelm_target_id(provider, supplier, runtime, config, *config.provider_type, models,
                          capability);
  }
};

TEST(TargetId, SegmentsAndDigest) {
  EXPECT_EQ(sanitize_zelm_id_segment("a b.c/d:é_-Z9"), "a-b-c-d--_-Z9");
  EXPECT_EQ(sanitize_zelm_id_segment(""), "unknown");

  Inputs base;
  const auto id = base.target_id();
  EXPECT_TRUE(id.starts_with("supplier-s1__provider-p1__")) << id;
  EXPECT_EQ(id.size(), std::string("supplier-s1__provider-p1__").size() + 16);
  EXPECT_EQ(Inputs().target_id(), id) << "the id depends on the settings alone";

  // What changes the target changes its id; the credential does not.
  auto changed = [&](auto&& edit) {
    Inputs inputs;
    edit(inputs);
    return inputs.target_id();
  };
  EXPECT_EQ(changed([](Inputs& i) { i.supplier.experimental_bearer_token = "other"; }), id);
  EXPECT_NE(changed([](Inputs& i) { i.supplier.base_url = "https://other/v1"; }), id);
  EXPECT_NE(changed([](Inputs& i) { i.supplier.requires_dadeze_auth = true; }), id);
  EXPECT_NE(changed([](Inputs& i) { i.config.model = "m2"; }), id);
  EXPECT_NE(changed([](Inputs& i) { i.config.models = {"a", "b"}; }), id);
  EXPECT_NE(
      changed([](Inputs& i) { i.config.unsupported_multimodal_policy = "strip_with_notice"; }), id);
}

TEST(TargetModels, ListsAndCapabilityMap) {
  Inputs inputs;
  inputs.config.provider_type = "nopreset";
  inputs.provider.model.reset();
  EXPECT_TRUE(build_zelm_target_models(inputs.provider, inputs.config).empty());

  inputs.config.provider_type = "deepseek";  // its preset names a sub-agent model
  EXPECT_EQ(build_zelm_target_models(inputs.provider, inputs.config),
            (std::vector<std::string>{"deepseek-v4-flash"}));
  inputs.config.models = {"Deepseek-V4-Flash", "deepseek-v4-flash", "  "};
  EXPECT_EQ(build_zelm_target_models(inputs.provider, inputs.config),
            (std::vector<std::string>{"Deepseek-V4-Flash", "deepseek-v4-flash", "  "}));
  inputs.config.models = {"DeepSeek-V4-Flash"};
  EXPECT_EQ(build_zelm_target_models(inputs.provider, inputs.config),
            (std::vector<std::string>{"DeepSeek-V4-Flash", "deepseek-v4-flash"}));

  inputs.config.provider_type = "xiaomi_mimo";
  inputs.config.settings["modelCapabilities"] =
      boost::json::parse(R"({"MiMo-X":{"inputModalities":["text","image"]}})");
  auto map = build_zelm_model_capability_map({"MIMO-x", "mimo-x", "  "}, inputs.runtime,
                                             inputs.config, "xiaomi_mimo");
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("mimo-x").model, "mimo-x") << "the later entry decides";
  EXPECT_EQ(map.at("mimo-x").capability, "multimodal");
  EXPECT_EQ(boost::json::serialize(zelm_model_capability_json(map.at("mimo-x"))),
            R"({"inputModalities":["text","image"],"toolCalling":true,"supportsUrlImages":false,)"
            R"("supportsBase64Images":false,"contextWindow":null,"capability":"multimodal",)"
            R"("capabilitySource":"settings_model"})");
}

class RegistrationTest : public ::testing::Test {
 protected:
  ZelmSidecarEndpoint start() {
    auto endpoint = world_.run(start_zelm_sidecar(world_.host, true));
    EXPECT_TRUE(endpoint) << endpoint.error();
    return endpoint.value_or(ZelmSidecarEndpoint{});
  }
  std::expected<ZelmTargetRegistration, std::string> register_target(
      const ZelmSidecarEndpoint& endpoint, const Inputs& inputs) {
    return world_.run(register_zelm_target(world_.host, endpoint, inputs.runtime, inputs.provider,
                                           inputs.supplier, inputs.config));
  }
  std::size_t target_count() { return world_.host.runtime->status_snapshot().target_count; }

  testing::ZelmWorld world_;
};

TEST_F(RegistrationTest, RegistersOnceAndReusesTheTargetsToken) {
  const auto endpoint = start();
  Inputs inputs;
  auto first = register_target(endpoint, inputs);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->base_url, endpoint.base_url + "/zazava");
  EXPECT_EQ(target_count(), 1u);
  const auto& body = first->body;
  EXPECT_EQ(body.size(), 18u);
  EXPECT_EQ(body.at("bearerToken"), boost::json::value(first->bearer_token));
  EXPECT_EQ(body.at("upstreamBearerToken"), "upstream-secret");
  EXPECT_EQ(body.at("wireApi"), "chat/completions");
  EXPECT_EQ(body.at("model"), "provider-model");
  EXPECT_EQ(body.at("requiresDadeZeAuth"), false);
  EXPECT_FALSE(body.contains("contextWindow"));

  auto second = register_target(endpoint, inputs);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->target_id, first->target_id);
  EXPECT_EQ(second->bearer_token, first->bearer_token);
  EXPECT_EQ(target_count(), 1u);

  inputs.supplier.base_url = "https://moved.example/v1";
  auto moved = register_target(endpoint, inputs);
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_NE(moved->target_id, first->target_id);
  EXPECT_NE(moved->bearer_token, first->bearer_token);
  EXPECT_EQ(target_count(), 2u);

  // The sidecar received the admin token, nothing else, on its admin route.
  const auto requests = world_.sidecar_requests();
  const auto& last = requests.back();
  EXPECT_EQ(last.at("path"), "/zazava/admin/targets");
  EXPECT_EQ(last.at("authorization"), boost::json::value("Bearer " + endpoint.admin_token));
}

TEST_F(RegistrationTest, RefusalsLeaveTheSetAndKeepTheToken) {
  Inputs inputs;
  inputs.config.provider_type = "  ";
  auto missing = register_target(ZelmSidecarEndpoint{}, inputs);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "Zelm supplier `Supplier` is enabled but providerType is not configured");
  EXPECT_TRUE(world_.host.runtime->with_state(
      [](ZelmRuntimeState& state) { return state.target_tokens.empty(); }));

  world_.set_env("FAKE_ZELM_TARGETS_STATUS", "201");
  const auto endpoint = start();
  inputs.config.provider_type = "deepseek";
  auto refused = register_target(endpoint, inputs);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "failed to register Zelm target `" + inputs.target_id() +
                                 R"(`: HTTP 201 Created {"error": {"message": "target refused"}})");
  EXPECT_EQ(target_count(), 0u);
  EXPECT_EQ(world_.host.runtime->with_state(
                [](ZelmRuntimeState& state) { return state.target_tokens.size(); }),
            1u);

  // A sidecar that no longer listens: the transport text, nothing sent.
  ZelmSidecarEndpoint gone = endpoint;
  gone.port = 1;
  auto unreachable = register_target(gone, inputs);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error(),
            "failed to register Zelm target: nothing is listening on 127.0.0.1:1");
}

}  // namespace
}  // namespace zazava::zelm_client
