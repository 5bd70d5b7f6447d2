// Preparing a session route for the sidecar: the checks that refuse a route,
// and the rewrite of its launch profile against a (fake) running sidecar.

#include <gtest/gtest.h>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/providers/session_route_resolution.h"
#include "desktop/zelm_client/runtime_profile.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using app_state::ProviderDefinition;
using app_state::SupplierDefinition;

TEST(ChatProfileCheck, PairsWhoseWireApiIsChatCompletions) {
  using Args = std::vector<std::string>;
  EXPECT_TRUE(
      chat_profile_problem(Args{"-c", R"(model_providers.x.wire_api=" chat/completions ")"}));
  EXPECT_TRUE(chat_profile_problem(Args{"app", "-c", "a=1", "-c", "m.wire_api= chat/completions"}));
  EXPECT_FALSE(chat_profile_problem(Args{"-c", R"(wire_api="chat/completions")"}));
  EXPECT_FALSE(chat_profile_problem(Args{"-c", R"(m.wire_api="responses")"}));
  EXPECT_FALSE(chat_profile_problem(Args{"m.wire_api=chat/completions"}));
  EXPECT_FALSE(chat_profile_problem(Args{"-c"}));
}

TEST(WebSearch, EveryExactPairGoesAndOneDisabledPairEnds) {
  std::vector<std::string> args{"-c", "web_search=\"live\"", "-c", "web_search_x=1",
                                "-c", "web_search=true",     "-c"};
  disable_web_search(args);
  EXPECT_EQ(args, (std::vector<std::string>{"-c", "web_search_x=1", "-c", "-c",
                                            R"(web_search="disabled")"}));
}

TEST(CatalogCapability, ModalitiesAndWindow) {
  ZelmResolvedCapability resolved;
  resolved.input_modalities = {"TEXT", " image ", "audio", "image"};
  resolved.context_window = 0;
  resolved.tool_calling = true;
  auto converted = catalog_model_capability(resolved);
  EXPECT_EQ(converted.input_modalities, (std::vector<std::string>{"text", "image"}));
  EXPECT_FALSE(converted.context_window);
  EXPECT_TRUE(converted.shell_command && converted.apply_patch_freeform);
  resolved.input_modalities = {"IMAGE"};
  EXPECT_EQ(catalog_model_capability(resolved).input_modalities,
            (std::vector<std::string>{"text", "image"}));
}

class RuntimeProfileTest : public ::testing::Test {
 protected:
  RuntimeProfileTest() {
    provider_.id = "p1";
    provider_.name = "Provider";
    provider_.model = "deepseek-v4-pro";
    provider_.default_supplier_id = "chat";
    chat_.id = "chat";
    chat_.name = "Chat Supplier";
    chat_.base_url = "https://chat.example/v1";
    chat_.wire_api = " chat/completions ";
    chat_.experimental_bearer_token = "upstream-secret";
    responses_ = chat_;
    responses_.id = "resp";
    responses_.name = "Responses Supplier";
    responses_.wire_api = "Chat/Completions";
    store_config("chat", "deepseek");
  }

  void store_config(const std::string& supplier, std::optional<std::string> type,
                    bool enabled = true) {
    auto store = world_.host.store->copy();
    app_state::ZelmSupplierSidecarConfig config;
    config.supplier_id = supplier;
    config.provider_type = std::move(type);
    config.enabled = enabled;
    store.suppliers.push_back(config);
    world_.host.store->replace(std::move(store));
  }

  agent::SessionRuntime route_for(const SupplierDefinition& supplier) {
    providers::RouteStores stores;
    stores.providers = {provider_};
    stores.suppliers = {chat_, responses_};
    auto runtime =
        providers::resolve_session_route(stores, provider_.id, supplier.id, std::nullopt);
    EXPECT_TRUE(runtime) << runtime.error();
    return runtime.value_or(agent::SessionRuntime{});
  }

  std::expected<ZelmRuntimeProfileRewrite, std::string> prepare(agent::SessionRuntime& route) {
    return world_.run(
        prepare_zelm_runtime_profile(world_.host, route, {provider_}, {chat_, responses_}));
  }

  testing::ZelmWorld world_;
  ProviderDefinition provider_;
  SupplierDefinition chat_;
  SupplierDefinition responses_;
};

TEST_F(RuntimeProfileTest, ChatRouteIsRewrittenToTheTargetWithItsTokenInTheEnvironment) {
  world_.enable_runtime(true, true);
  auto route = route_for(chat_);
  auto rewrite = prepare(route);
  ASSERT_TRUE(rewrite) << rewrite.error();
  ASSERT_TRUE(rewrite->zelm_managed && rewrite->managed_catalog_context);
  const auto& context = *rewrite->managed_catalog_context;
  const auto status = world_.host.runtime->status_snapshot();
  EXPECT_EQ(status.phase, "running");
  EXPECT_EQ(status.target_count, 1u);

  const auto& args = route.profile.config_args;
  const std::string target_url = context.supplier->base_url;
  EXPECT_TRUE(target_url.starts_with(*status.base_url + "/zazava/supplier-chat__provider-p1__"));
  EXPECT_TRUE(target_url.ends_with("/v1"));
  EXPECT_EQ(agent::config_arg_value(args, "model_providers.p1.wire_api"), "responses");
  EXPECT_EQ(agent::config_arg_value(args, "model_providers.p1.base_url"), target_url);
  const std::string variable = agent::provider_token_env_name("p1");
  EXPECT_EQ(agent::config_arg_value(args, "model_providers.p1.env_key"), variable);
  EXPECT_EQ(route.launch_env.at(variable), context.supplier->experimental_bearer_token);
  EXPECT_EQ(agent::config_arg_value(args, "web_search"), "disabled");
  // Neither token appears on the agent's command line, nor the upstream
  // credential in its environment.
  for (const auto& arg : args) {
    EXPECT_EQ(arg.find(route.launch_env.at(variable)), std::string::npos) << arg;
    EXPECT_EQ(arg.find("upstream-secret"), std::string::npos) << arg;
    EXPECT_EQ(arg.find("experimental_bearer_token"), std::string::npos) << arg;
  }
  for (const auto& [name, value] : route.launch_env)
    EXPECT_NE(value, "upstream-secret") << name;
  EXPECT_TRUE(route.zelm_routed);
  EXPECT_EQ(route.zelm_child_model, "deepseek-v4-flash");

  EXPECT_EQ(context.model_ids, (std::vector<std::string>{"deepseek-v4-pro", "deepseek-v4-flash"}));
  EXPECT_EQ(context.supplier->name, "Zelm Catalog (Chat Supplier)");
  EXPECT_EQ(context.supplier->wire_api, "chat/completions");
  EXPECT_TRUE(context.supplier->requires_dadeze_auth);
  EXPECT_EQ(context.defaults.context_window, 1'000'000);
  EXPECT_EQ(context.model_capabilities.size(), 2u);

  // A second preparation reuses the sidecar and the target.
  auto again_route = route_for(chat_);
  auto again = prepare(again_route);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->managed_catalog_context->supplier->experimental_bearer_token,
            context.supplier->experimental_bearer_token);
  EXPECT_EQ(world_.host.runtime->status_snapshot().pid, status.pid);
}

TEST_F(RuntimeProfileTest, RoutesThatAreRefusedOrLeftAlone) {
  // A Responses supplier (other letter case) is left as it is.
  auto responses_route = route_for(responses_);
  const auto before = responses_route.profile.config_args;
  auto untouched = prepare(responses_route);
  ASSERT_TRUE(untouched) << untouched.error();
  EXPECT_FALSE(untouched->zelm_managed || untouched->managed_catalog_context);
  EXPECT_EQ(responses_route.profile.config_args, before);

  struct Case {
    const char* what;
    std::function<void()> setup;
    std::string error;
  };
  const Case cases[] = {
      {"runtime disabled", [&] { world_.enable_runtime(false); },
       "chat/completions supplier `Chat Supplier` requires Zelm. Enable Zelm and configure a "
       "provider preset before starting a Codex session."},
      {"no config",
       [&] {
         world_.enable_runtime(true);
         auto store = world_.host.store->copy();
         store.suppliers.clear();
         world_.host.store->replace(store);
       },
       "Zelm runtime is enabled for chat/completions supplier `Chat Supplier` but no enabled Zelm "
       "supplier config exists. Configure this supplier in Zelm settings or disable Zelm."},
      {"first config disabled",
       [&] {
         store_config("chat", "deepseek", false);
         store_config("chat", "deepseek", true);
       },
       "Zelm runtime is enabled for chat/completions supplier `Chat Supplier` but no enabled Zelm "
       "supplier config exists. Configure this supplier in Zelm settings or disable Zelm."},
      {"blank provider type",
       [&] {
         auto store = world_.host.store->copy();
         store.suppliers.clear();
         world_.host.store->replace(store);
         store_config("chat", "   ");
       },
       "Zelm supplier `Chat Supplier` is enabled but providerType is not configured. Configure "
       "providerType in Zelm settings or disable Zelm."},
      {"auto start off",
       [&] {
         auto store = world_.host.store->copy();
         store.suppliers.clear();
         world_.host.store->replace(store);
         store_config("chat", "deepseek");
       },
       "Zelm sidecar is not running and runtime.autoStart is disabled. Start Zelm from settings "
       "or enable autoStart."},
  };
  for (const auto& c : cases) {
    c.setup();
    auto route = route_for(chat_);
    const auto original = route.profile.config_args;
    auto refused = prepare(route);
    ASSERT_FALSE(refused) << c.what;
    EXPECT_EQ(refused.error(), c.error) << c.what;
    EXPECT_EQ(route.profile.config_args, original) << c.what;
    EXPECT_FALSE(route.zelm_routed) << c.what;
  }
  EXPECT_EQ(world_.host.runtime->status_snapshot().phase, "stopped");
}

TEST_F(RuntimeProfileTest, MixedProviderTypesAreRefusedEvenForResponsesSuppliers) {
  world_.enable_runtime(false);
  store_config("resp", " DEEPSEEK ");
  auto same = route_for(responses_);
  EXPECT_TRUE(prepare(same));
  auto store = world_.host.store->copy();
  store.suppliers.back().provider_type = "custom";
  world_.host.store->replace(store);
  auto mixed = route_for(responses_);
  auto refused = prepare(mixed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "provider `Provider` is linked to Zelm provider type `deepseek` but selected supplier "
            "`Responses Supplier` uses `custom`; switch provider and supplier together instead of "
            "mixing provider types");
}

TEST_F(RuntimeProfileTest, UnknownProviderOnlyChecksTheProfilesWireApi) {
  agent::SessionRuntime route;
  route.provider_id = "settings-profile";
  route.supplier_id = "chat";
  route.profile.config_args = {"-c", R"(model_providers.x.wire_api="chat/completions")"};
  auto refused = prepare(route);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::string(kChatProfileMigrationError));
  route.profile.config_args = {"-c", R"(wire_api="chat/completions")"};
  auto passed = prepare(route);
  ASSERT_TRUE(passed);
  EXPECT_FALSE(passed->zelm_managed);
}

}  // namespace
}  // namespace zazava::zelm_client
