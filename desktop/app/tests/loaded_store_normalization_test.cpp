#include "desktop/app/loaded_store_normalization.h"
#include "desktop/codex_setup/mcp_server_store.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace zazava::app {
namespace {

using app_state::McpServerEntry;

McpServerEntry server(std::string name, std::string config_json,
                      std::optional<std::string> kind = std::nullopt) {
  McpServerEntry entry;
  entry.name = std::move(name);
  entry.config = boost::json::parse(config_json).as_object();
  entry.transport_kind = std::move(kind);
  entry.created_at = 5;
  entry.updated_at = 6;
  return entry;
}

TEST(LoadedStoreNormalizationTest, McpServersTrimmedValidatedDeduplicatedAndTransportSettled) {
  app_state::McpServerStore store;
  store.version = 3;
  store.updated_at = 77;
  store.servers = {server(" Fetch ", R"({"command":"run"})"),
                   server("fetch", R"({})"),
                   server("FETCH", R"({})"),
                   server("has blank", R"({})"),
                   server("caf\xc3\xa9", R"({})"),
                   server("zazava-devtools", R"({})"),
                   server("Zazava-Devtools", R"({"url":" http://x "})", "stdio"),
                   server("remote", R"({"enabled":false})", "Streamable-HTTP"),
                   server("odd", R"({"enabled":false})", "carrier-pigeon"),
                   server("secret", R"({"bearer_token":"x"})")};
  auto result = codex_setup::normalize_loaded_mcp_server_store(store);
  EXPECT_EQ(result.version, 1u);
  EXPECT_EQ(result.updated_at, 77u);
  ASSERT_EQ(result.servers.size(), 4u);
  EXPECT_EQ(result.servers[0].name, "Fetch");
  EXPECT_EQ(result.servers[0].transport_kind, "stdio");
  EXPECT_EQ(result.servers[0].config.at("enabled"), true);
  EXPECT_EQ(result.servers[1].name, "Zazava-Devtools");
  EXPECT_EQ(result.servers[1].transport_kind, "http");
  EXPECT_EQ(result.servers[2].name, "remote");
  EXPECT_EQ(result.servers[2].transport_kind, "http");
  EXPECT_EQ(result.servers[2].config.at("enabled"), false);
  EXPECT_EQ(result.servers[3].name, "odd");
  EXPECT_EQ(result.servers[3].transport_kind, std::nullopt);
  EXPECT_EQ(result.servers[3].created_at, 5u);
}

TEST(LoadedStoreNormalizationTest, ManagedGatewayCopiesAreRecognised) {
  app_state::ProviderDefinition provider;
  provider.id = "p";
  provider.name = "AccountGateway";
  EXPECT_FALSE(is_not_managed_gateway_provider(provider));
  provider.name = "x";
  provider.id = "Managed-Codex-Account-Gateway-Provider";
  EXPECT_TRUE(is_not_managed_gateway_provider(provider));
  provider.id = " managed-codex-account-gateway-provider ";
  EXPECT_FALSE(is_not_managed_gateway_provider(provider));

  std::vector<app_state::SupplierDefinition> suppliers(3);
  suppliers[0].id = " managed-codex-account-gateway ";
  suppliers[1].id = "s1";
  suppliers[1].name = " 内置账号网关 ";
  suppliers[2].id = "s2";
  remove_managed_gateway_suppliers(suppliers);
  ASSERT_EQ(suppliers.size(), 1u);
  EXPECT_EQ(suppliers[0].id, "s2");
}

TEST(LoadedStoreNormalizationTest, RoutesDerivedPreferencesFirstAndPerWorkspace) {
  app_state::ProviderDefinition provider;
  provider.id = "deep";
  provider.name = "DeepLabel";
  provider.default_supplier_id = "deep-supplier";
  WorkspaceMap workspaces;
  auto& w1 = workspaces["w1"];
  w1.id = "w1";
  w1.thread_profile_preferences = {{"t1", "deep"}, {"t2", "__default__"}, {"t3", "unknown"}};
  app_state::ImportedThreadEntry imported;
  imported.thread_id = "t1";
  imported.model_provider = "accountgateway";
  imported.updated_at = 9;
  w1.imported_threads = {imported};
  imported.thread_id = "t4";
  w1.imported_threads.push_back(imported);
  imported.thread_id = "t4";
  imported.model_provider = "DeepLabel";
  w1.imported_threads.push_back(imported);
  imported.thread_id = "t5";
  imported.model_provider = " accountgateway";
  w1.imported_threads.push_back(imported);
  auto& w2 = workspaces["w2"];
  w2.id = "w2";
  imported.thread_id = "t4";
  imported.model_provider = "DeepLabel";
  w2.imported_threads = {imported};

  auto routes = derive_thread_routes_from_workspaces(workspaces, {provider});
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].thread_id, "t1");
  EXPECT_EQ(routes[0].provider_id, "deep");
  EXPECT_EQ(routes[0].supplier_id, "deep-supplier");
  EXPECT_EQ(routes[1].thread_id, "t4");
  EXPECT_EQ(routes[1].provider_id, "managed-codex-account-gateway-provider");
  EXPECT_EQ(routes[1].supplier_id, "managed-codex-account-gateway");
  EXPECT_EQ(routes[1].updated_at, 9u);
  EXPECT_EQ(routes[2].workspace_id, "w2");
  EXPECT_EQ(routes[2].provider_id, "deep");
}

TEST(LoadedStoreNormalizationTest, StaleProviderReferencesPruned) {
  WorkspaceMap workspaces;
  auto& keep = workspaces["a"];
  keep.default_profile_id = "__default__";
  keep.thread_profile_preferences = {{"t1", "__default__"}, {"t2", "p1"}};
  EXPECT_FALSE(prune_stale_store_references(workspaces, {"p1"}));
  auto& stale = workspaces["b"];
  stale.default_profile_id = "gone";
  stale.thread_profile_preferences = {{"t1", "gone"}, {"t2", "p1"}};
  EXPECT_TRUE(prune_stale_store_references(workspaces, {"p1"}));
  EXPECT_EQ(workspaces["b"].default_profile_id, std::nullopt);
  ASSERT_EQ(workspaces["b"].thread_profile_preferences.size(), 1u);
  EXPECT_EQ(workspaces["a"].default_profile_id, "__default__");
}

TEST(LoadedStoreNormalizationTest, SkillOverridesKeepTheLastEntryPerKey) {
  auto entry = [](std::optional<std::string> path, std::optional<std::string> name) {
    app_state::SkillSettingEntry e;
    e.path = std::move(path);
    e.name = std::move(name);
    return e;
  };
  app_state::WorkspaceSkillSettings settings;
  settings.workspace_id = " w ";
  settings.entries = {entry(R"(C:\Skills\Foo)", std::nullopt),
                      entry(" c:/skills/foo ", std::nullopt),
                      entry("p", std::string("n")),
                      entry(std::nullopt, std::nullopt),
                      entry(std::nullopt, std::string("Review")),
                      entry("other", std::nullopt),
                      entry(std::nullopt, std::string("review "))};
  auto normalized = normalize_workspace_skill_settings(settings);
  ASSERT_TRUE(normalized);
  EXPECT_EQ(normalized->workspace_id, "w");
  ASSERT_EQ(normalized->entries.size(), 3u);
  EXPECT_EQ(normalized->entries[0].path, "c:/skills/foo");
  EXPECT_EQ(normalized->entries[1].path, "other");
  EXPECT_EQ(normalized->entries[2].name, "review");

  settings.workspace_id = "  ";
  EXPECT_EQ(normalize_workspace_skill_settings(settings), std::nullopt);
}

}  // namespace
}  // namespace zazava::app
