#include "desktop/providers/session_route_resolution.h"

#include <gtest/gtest.h>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/providers/base_url_credentials.h"

namespace zazava::providers {
namespace {

app_state::SupplierDefinition supplier(std::string id) {
  app_state::SupplierDefinition s;
  s.id = std::move(id);
  s.name = s.id;
  s.base_url = "http://127.0.0.1:9/v1";
  s.wire_api = "responses";
  s.experimental_bearer_token = "secret-token";
  return s;
}

RouteStores stores() {
  RouteStores stores;
  app_state::ProviderDefinition p1;
  p1.id = "p1";
  p1.name = "ProviderOne";
  p1.default_supplier_id = "s1";
  p1.model = "  ";
  p1.model_reasoning_effort = "high";
  p1.model_context_window = 1000;
  p1.extra_args = {{"k", "v"}};
  app_state::ProviderDefinition bare;
  bare.id = "bare";
  bare.name = "Bare";
  stores.providers = {p1, bare};
  stores.suppliers = {supplier("s1"), supplier("s2")};
  settings::ProviderProfile imported;
  imported.id = "imported";
  imported.label = "Imported";
  imported.config_args = {"-c", "model=\"x\""};
  settings::ProviderProfile shadowed;
  shadowed.id = "p1";
  shadowed.label = "shadowed";
  stores.launch_profiles = {imported, shadowed};
  return stores;
}

struct Case {
  const char* what;
  std::optional<std::string> profile;
  std::optional<std::string> supplier;
  std::optional<std::string> override_text;
  // Expected: an error text, or the session key and provider/supplier ids.
  const char* error;
  const char* key;
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
};

TEST(ResolveSessionRoute, Table) {
  const std::string gateway_key =
      "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway";
  const std::vector<Case> cases = {
      {"override wins", "p1", "s2", " codex ", nullptr, "__default__", {}, {}},
      {"override case counts",
       "p1",
       {},
       "Codex",
       "real provider override `Codex` 非法，当前仅支持 codex",
       nullptr,
       {},
       {}},
      {"blank override is absent", "p1", {}, "  ", nullptr, "managed::p1::s1", "p1", "s1"},
      {"no profile", {}, {}, {}, nullptr, "__default__", {}, {}},
      {"blank profile with gateway supplier",
       " ",
       "managed-codex-account-gateway",
       {},
       nullptr,
       "__default__",
       {},
       {}},
      {"default with spaces", " __default__ ", {}, {}, nullptr, "__default__", {}, {}},
      {"gateway without its supplier",
       "AccountGateway",
       {},
       {},
       "内置账号网关 supplier 不存在",
       nullptr,
       {},
       {}},
      {"gateway by supplier label",
       "p1",
       "内置网关",
       {},
       "内置账号网关 supplier 不存在",
       nullptr,
       {},
       {}},
      {"provider default supplier", "p1", {}, {}, nullptr, "managed::p1::s1", "p1", "s1"},
      {"provider chosen supplier", " p1 ", " s2 ", {}, nullptr, "managed::p1::s2", "p1", "s2"},
      {"provider missing supplier",
       "p1",
       "s9",
       {},
       "provider `ProviderOne` 当前选择的 supplier 不存在: s9",
       nullptr,
       {},
       {}},
      {"provider without default",
       "bare",
       {},
       {},
       "provider `Bare` 尚未绑定默认 supplier",
       nullptr,
       {},
       {}},
      {"settings profile", "imported", {}, {}, nullptr, "imported", "imported", {}},
      {"ids compare exactly", "P1", {}, {}, "unknown provider profile: P1", nullptr, {}, {}},
      {"unknown", " nope ", {}, {}, "unknown provider profile: nope", nullptr, {}, {}},
  };
  const RouteStores input = stores();
  for (const auto& c : cases) {
    std::optional<std::string_view> profile;
    if (c.profile) profile = *c.profile;
    auto result = resolve_session_route(input, profile, c.supplier, c.override_text);
    if (c.error) {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(result) << c.what << ": " << result.error();
    EXPECT_EQ(result->route_key, c.key) << c.what;
    EXPECT_EQ(result->provider_id, c.provider_id) << c.what;
    EXPECT_EQ(result->supplier_id, c.supplier_id) << c.what;
  }
}

TEST(ResolveSessionRoute, ProviderRouteCarriesSettingsAndKeepsTheTokenOffTheCommandLine) {
  auto runtime = resolve_session_route(stores(), "p1", {}, {}).value();
  EXPECT_EQ(runtime.profile.id, "managed::p1::s1");
  EXPECT_EQ(runtime.profile.label, "ProviderOne");
  EXPECT_EQ(runtime.model, std::nullopt) << "a blank model is none";
  EXPECT_EQ(runtime.model_reasoning_effort, "high");
  EXPECT_EQ(runtime.model_context_window, 1000u);
  ASSERT_EQ(runtime.extra_args.size(), 1u);
  EXPECT_EQ(agent::config_arg_value(runtime.profile.config_args, "model_provider"), "p1");
  EXPECT_EQ(agent::config_arg_value(runtime.profile.config_args, "model_providers.p1.base_url"),
            "http://127.0.0.1:9/v1");
  for (const auto& arg : runtime.profile.config_args) {
    EXPECT_EQ(arg.find("secret-token"), std::string::npos) << arg;
  }
  ASSERT_EQ(runtime.launch_env.size(), 1u);
  EXPECT_EQ(runtime.launch_env.begin()->second, "secret-token");

  auto imported = resolve_session_route(stores(), "imported", {}, {}).value();
  EXPECT_EQ(imported.profile.config_args, (std::vector<std::string>{"-c", "model=\"x\""}));
  EXPECT_EQ(imported.model, std::nullopt);
}

TEST(ResolveSessionRoute, GatewayRouteWithItsSupplier) {
  auto input = stores();
  input.suppliers.push_back(supplier("managed-codex-account-gateway"));
  auto runtime = resolve_session_route(input, "accountGATEWAY", {}, {}).value();
  EXPECT_EQ(runtime.route_key,
            "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway");
  EXPECT_EQ(runtime.provider_id, "managed-codex-account-gateway-provider");
  EXPECT_EQ(runtime.profile.label, "AccountGateway");
}

TEST(ResolveSessionRoute, UnsafeStoredIdNeverReachesTheAgentsConfiguration) {
  auto input = stores();
  input.providers[0].id = "x.base_url";
  auto result = resolve_session_route(input, "x.base_url", {}, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "provider id `x.base_url` 非法，只允许字母、数字、_ 和 -");
}

TEST(ResolveSessionRoute, StoredBaseUrlWithCredentialsNeverReachesTheCommandLine) {
  auto input = stores();
  input.suppliers[0].base_url = "http://user:hunter2@127.0.0.1:9/v1";
  auto result = resolve_session_route(input, "p1", {}, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), base_url_credential_error("s1", "用户名或密码"));
  input.suppliers[0].base_url = "http://127.0.0.1:9/v1?api_key=hunter2";
  EXPECT_FALSE(resolve_session_route(input, "p1", {}, {}));
  input.suppliers[0].base_url = "http://127.0.0.1:9/v1";
  input.providers[0].extra_args = {{"model_providers.p1.base_url", "http://u:hunter2@host/v1"}};
  EXPECT_FALSE(resolve_session_route(input, "p1", {}, {}));
  // An imported launch profile carries its base URL in its own overrides.
  input.launch_profiles[0].config_args = {
      "-c", "model_providers.x.base_url=\"http://host/v1?token=hunter2\""};
  auto imported = resolve_session_route(input, "imported", {}, {});
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.error(), base_url_credential_error("Imported", "查询参数 `token`"));
}

}  // namespace
}  // namespace zazava::providers
