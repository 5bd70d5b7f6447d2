#include "desktop/providers/provider_commands.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <fstream>
#include <mutex>

#include "desktop/app_state_db/document_store.h"
#include "desktop/providers/tests/memory_provider_state.h"
#include "desktop/settings/app_settings.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

using app_state::ProviderDefinition;
using app_state::ProviderStore;
using app_state::SupplierDefinition;
using app_state::SupplierStore;
using app_state::ThreadRoutingEntry;

class ProviderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = app_state::open_app_state_db(dir_.path() / "app-state.sqlite");
    ASSERT_TRUE(pool) << pool.error();
    services_ = memory_services(memory_, settings_, *pool);
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "one";
    memory_.workspaces["w1"] = workspace;
  }

  std::optional<std::string> document(std::string_view key) {
    return app_state::load_app_state_document_text(services_->app_state_db, key).value();
  }

  static SupplierDefinition supplier(std::string id, std::string name) {
    SupplierDefinition s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.base_url = "http://127.0.0.1:1/v1";
    s.wire_api = "responses";
    s.created_at = 1;
    s.updated_at = 1;
    return s;
  }
  static ProviderDefinition provider(std::string id, std::string name, std::string supplier_id) {
    ProviderDefinition p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.default_supplier_id = std::move(supplier_id);
    p.created_at = 1;
    return p;
  }
  static ThreadRoutingEntry route(std::string thread, std::string provider, std::string supplier) {
    ThreadRoutingEntry e;
    e.workspace_id = "w1";
    e.thread_id = std::move(thread);
    e.provider_id = std::move(provider);
    e.supplier_id = std::move(supplier);
    e.updated_at = 5;
    return e;
  }

  // Suppliers s1, s2 and providers p1 (on s1) and p2 (on s2), p1 active.
  void seed() {
    ASSERT_TRUE(update_supplier_store(
        *services_, SupplierStore{{supplier("s1", "One"), supplier("s2", "Two")}}));
    ProviderStore store{{provider("p1", "alpha", "s1"), provider("p2", "beta", "s2")}, "p1"};
    ASSERT_TRUE(update_provider_store(*services_, store));
  }

  zazava::testing::TempDir dir_{"provider-commands"};
  settings::SettingsState settings_{settings::default_app_settings()};
  MemoryState memory_;
  std::unique_ptr<ProviderCommandServices> services_;
};

TEST_F(ProviderCommandsTest, ProviderUpdateRipplesThroughSettingsWorkspacesAndRoutes) {
  seed();
  memory_.workspaces["w1"].default_profile_id = "p2";
  memory_.workspaces["w1"].thread_profile_preferences = {{"t1", "p2"}, {"t2", "__default__"}};
  memory_.routes = {route("t1", "p2", "s2"), route("t2", "p1", "s1")};
  memory_.written.clear();

  auto updated =
      update_provider_store(*services_, ProviderStore{{provider(" p1 ", "alpha", "s1")}, "p1"});
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(updated->providers.size(), 1u);
  EXPECT_EQ(memory_.providers, *updated);
  auto settings = settings_.current();
  ASSERT_EQ(settings.provider_profiles.size(), 1u);
  EXPECT_EQ(settings.provider_profiles[0].id, "p1");
  EXPECT_EQ(settings.default_profile_id, "p1");
  EXPECT_EQ(json::from_json<ProviderStore>(*document("provider_store")).value(), *updated);
  ASSERT_TRUE(document("app_settings"));
  EXPECT_NE(document("app_settings")->find("\"providerProfiles\":[{\"id\":\"p1\""),
            std::string::npos);
  const auto& workspace = memory_.workspaces["w1"];
  EXPECT_EQ(workspace.default_profile_id, std::nullopt);
  ASSERT_EQ(workspace.thread_profile_preferences.size(), 1u);
  EXPECT_EQ(workspace.thread_profile_preferences[0].thread_id, "t2");
  ASSERT_EQ(memory_.routes.size(), 1u);
  EXPECT_EQ(memory_.routes[0].thread_id, "t2");
  EXPECT_EQ(memory_.written.size(), 1u);
}

TEST_F(ProviderCommandsTest, RefusedStoresChangeNothing) {
  seed();
  const auto providers = memory_.providers;
  const auto stored = document("provider_store");
  auto refused =
      update_provider_store(*services_, ProviderStore{{provider("p9", "has space", "s1")}, {}});
  EXPECT_EQ(refused.error(), "provider `has space` 名称非法，只允许字母、数字、_ 和 -");
  EXPECT_EQ(memory_.providers, providers);
  EXPECT_EQ(document("provider_store"), stored);
  auto bad_supplier =
      update_supplier_store(*services_, SupplierStore{{supplier("s1", "内置网关")}});
  EXPECT_EQ(bad_supplier.error(), "supplier `内置网关` 是内置账号网关保留名称");
}

TEST_F(ProviderCommandsTest, DocumentsOfOneCommandAreSavedTogether) {
  seed();
  const auto providers_before = document("provider_store");
  {
    SQLite::Database db((dir_.path() / "app-state.sqlite").string(), SQLite::OPEN_READWRITE);
    db.exec(
        "CREATE TRIGGER refuse_settings BEFORE UPDATE ON app_documents "
        "WHEN NEW.key = 'app_settings' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  auto updated =
      update_provider_store(*services_, ProviderStore{{provider("p1", "alpha", "s1")}, {}});
  ASSERT_FALSE(updated);
  EXPECT_NE(
      updated.error().find("Failed to write app-state document `app_settings` in transaction"),
      std::string::npos)
      << updated.error();
  EXPECT_EQ(document("provider_store"), providers_before) << "rolled back with the settings";
}

TEST_F(ProviderCommandsTest, SupplierRemovalClearsDefaultsAndRoutes) {
  seed();
  memory_.routes = {route("t1", "p2", "s2"), route("t2", "p1", "s1")};
  auto updated = update_supplier_store(*services_, SupplierStore{{supplier("s1", "One")}});
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(memory_.providers.providers[1].default_supplier_id, std::nullopt);
  EXPECT_NE(document("provider_store")->find("\"defaultSupplierId\":null"), std::string::npos);
  ASSERT_EQ(memory_.routes.size(), 1u);
  EXPECT_EQ(memory_.routes[0].supplier_id, "s1");
  EXPECT_EQ(settings_.current().provider_profiles.size(), 2u);
}

TEST_F(ProviderCommandsTest, BundleImportAddsThenUpdatesByName) {
  ProviderSupplierImportInput input;
  input.provider.name = " Relay ";
  input.provider.model = "m1";
  input.supplier = {" Upstream ", "http://127.0.0.1:1/v1", "responses", true};
  input.api_key = " sk-1 ";
  input.activate = true;
  auto first = import_provider_supplier_bundle(*services_, input);
  ASSERT_TRUE(first) << first.error();
  const auto& p = first->provider_store.providers.at(0);
  const auto& s = first->supplier_store.suppliers.at(0);
  EXPECT_EQ(p.id.size(), 36u);
  EXPECT_EQ(p.id[14], '4');
  EXPECT_EQ(p.name, "Relay");
  EXPECT_EQ(p.default_supplier_id, s.id);
  EXPECT_EQ(s.experimental_bearer_token, "sk-1");
  EXPECT_EQ(first->provider_store.active_id, p.id);
  EXPECT_EQ(first->app_settings.default_profile_id, p.id);
  EXPECT_EQ(json::from_json<SupplierStore>(*document("supplier_store")).value(),
            first->supplier_store);
  const std::string answer = json::to_json(*first);
  EXPECT_TRUE(answer.starts_with("{\"providerStore\":")) << answer.substr(0, 40);
  EXPECT_NE(answer.find(",\"appSettings\":{"), std::string::npos);

  input.supplier.name = "UPSTREAM";
  input.provider.name = "relay";
  input.activate = false;
  auto second = import_provider_supplier_bundle(*services_, input);
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(second->provider_store.providers.size(), 1u);
  EXPECT_EQ(second->provider_store.providers[0].id, p.id);
  EXPECT_EQ(second->supplier_store.suppliers[0].id, s.id);
  EXPECT_EQ(second->supplier_store.suppliers[0].name, "UPSTREAM");
  EXPECT_EQ(second->provider_store.active_id, p.id) << "activate false keeps the active id";

  input.api_key.reset();
  EXPECT_EQ(import_provider_supplier_bundle(*services_, input).error(),
            "provider_supplier_import_api_key_required");
  input.supplier.requires_dadeze_auth = false;
  input.api_key = "x";
  EXPECT_EQ(import_provider_supplier_bundle(*services_, input).error(),
            "provider_supplier_import_unexpected_api_key");
  input.api_key = "  ";
  input.provider.name = "bad name";
  const auto before = memory_.suppliers;
  EXPECT_EQ(import_provider_supplier_bundle(*services_, input).error(),
            "provider `bad name` 名称非法，只允许字母、数字、_ 和 -");
  EXPECT_EQ(memory_.suppliers, before);
}

TEST_F(ProviderCommandsTest, BundleReadingIsStrict) {
  auto read = [](std::string_view text) {
    return json::from_json<ProviderSupplierImportInput>(text);
  };
  const std::string supplier =
      R"({"name":"s","baseUrl":"u","wireApi":"responses","requiresDadezeAuth":false})";
  auto plain = read(R"({"provider":{"name":"p"},"supplier":)" + supplier + "}");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_FALSE(plain->activate);
  EXPECT_TRUE(read(R"([["p"],["s","u","r",true],null,true])"));
  EXPECT_NE(
      read(R"([["p"]])")
          .error()
          .find("invalid length 1, expected struct ProviderSupplierImportInput with 4 elements"),
      std::string::npos);
  EXPECT_NE(read(R"({"provider":{"name":"p","id":"x"},"supplier":)" + supplier + "}")
                .error()
                .find("unknown field `id`"),
            std::string::npos);
  EXPECT_NE(read(R"({"provider":{"name":"p"},"supplier":)" + supplier + R"(,"apikey":"k"})")
                .error()
                .find("unknown field `apikey`"),
            std::string::npos);
  EXPECT_FALSE(read(R"({"provider":{"name":"p"},"supplier":)" + supplier + R"(,"activate":null})"));
  EXPECT_NE(read(R"({"provider":"p","supplier":)" + supplier + "}")
                .error()
                .find("struct ProviderSupplierImportProvider"),
            std::string::npos);
  EXPECT_NE(
      read(R"({"provider":["p",null,null,null,9223372036854775808],"supplier":)" + supplier + "}")
          .error()
          .find("invalid value"),
      std::string::npos);
}

TEST_F(ProviderCommandsTest, RoutingStoreAndServiceTier) {
  seed();
  memory_.written.clear();
  app_state::ThreadRoutingStore store{
      {route("t1", "p1", "s1"), route("t2", "AccountGateway", "x")}};
  store.routes[0].updated_at = 1;
  auto updated = update_thread_routing_store(*services_, store);
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(updated->routes[0].thread_id, "t2");
  EXPECT_EQ(get_thread_routing_store(*services_), *updated);
  EXPECT_EQ(memory_.written.size(), 1u);
  auto refused = update_thread_routing_store(*services_, {{route("t1", "gone", "s1")}});
  EXPECT_EQ(refused.error(), "thread `t1` 绑定了不存在的 provider `gone`");
  EXPECT_EQ(get_thread_routing_store(*services_), *updated) << "the store is kept";

  ASSERT_TRUE(set_thread_service_tier_preference(*services_, " w1 ", "t1", " Priority "));
  auto t1 = std::ranges::find(memory_.routes, std::string("t1"), &ThreadRoutingEntry::thread_id);
  EXPECT_EQ(t1->service_tier, "fast");
  EXPECT_EQ(memory_.routes[1].thread_id, "t1") << "no re-sort";
  ASSERT_TRUE(set_thread_service_tier_preference(*services_, "w1", "t9", std::nullopt));
  EXPECT_EQ(memory_.routes.size(), 2u) << "no entry is created";
  ASSERT_EQ(memory_.tiers.size(), 2u);
  EXPECT_EQ(std::get<2>(memory_.tiers[0]), "fast");
  EXPECT_EQ(set_thread_service_tier_preference(*services_, "w1", "t1", "turbo").error(),
            "thread routing service tier 非法: turbo");
  EXPECT_EQ(set_thread_service_tier_preference(*services_, " ", "t1", "fast").error(),
            "workspace_id and thread_id are required");
}

TEST_F(ProviderCommandsTest, ProfilePreferencesPinsAndImportedThreads) {
  seed();
  EXPECT_EQ(set_thread_default_profile(*services_, "nowhere", "t", "P1").error(),
            "unknown provider profile: P1")
      << "the profile is judged first";
  EXPECT_EQ(set_thread_default_profile(*services_, "nowhere", "t", "p1").error(),
            "workspace not found");
  ASSERT_TRUE(set_thread_default_profile(*services_, "w1", " t1", "p1"));
  ASSERT_TRUE(set_thread_default_profile(*services_, "w1", "t2", " __default__ "));
  ASSERT_TRUE(set_thread_default_profile(*services_, "w1", " t1", "p2"));
  auto prefs = memory_.workspaces["w1"].thread_profile_preferences;
  ASSERT_EQ(prefs.size(), 2u);
  EXPECT_EQ(prefs[1].thread_id, " t1");
  EXPECT_EQ(prefs[1].profile_id, "p2");
  EXPECT_EQ(prefs[0].profile_id, "__default__");

  auto info =
      set_workspace_default_profile(*services_, "w1", "managed-codex-account-gateway-provider");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->default_profile_id, "managed-codex-account-gateway-provider");
  EXPECT_TRUE(info->connected);
  EXPECT_EQ(info->connected_profile_ids.size(), 2u);
  EXPECT_EQ(set_workspace_default_profile(*services_, "w1", "  ")->default_profile_id,
            std::nullopt);

  EXPECT_EQ(set_workspace_thread_pinned(*services_, "nowhere", " ", true).error(),
            "thread id 不能为空");
  set_workspace_thread_pinned(*services_, "w1", " a ", true);
  set_workspace_thread_pinned(*services_, "w1", "b", true);
  auto pinned = set_workspace_thread_pinned(*services_, "w1", "a", true);
  ASSERT_TRUE(pinned);
  EXPECT_EQ(pinned->pinned_thread_ids, (std::vector<std::string>{"b", "a"}));

  memory_.workspaces["w1"].hidden_thread_ids = {"t5"};
  app_state::ImportedThreadEntry thread;
  thread.thread_id = "t5";
  thread.preview = "first";
  ASSERT_TRUE(register_imported_thread(*services_, "w1", thread, "p1"));
  thread.preview = "second";
  ASSERT_TRUE(register_imported_thread(*services_, "w1", thread, std::nullopt));
  const auto& workspace = memory_.workspaces["w1"];
  ASSERT_EQ(workspace.imported_threads.size(), 1u);
  EXPECT_EQ(workspace.imported_threads[0].preview, "second");
  EXPECT_TRUE(workspace.hidden_thread_ids.empty());
  EXPECT_TRUE(std::ranges::none_of(workspace.thread_profile_preferences,
                                   [](const auto& p) { return p.thread_id == "t5"; }));

  memory_.fail_writes = "Failed to upsert workspace `w1`: disk";
  EXPECT_EQ(set_thread_default_profile(*services_, "w1", "t3", "p1").error(),
            "Failed to upsert workspace `w1`: disk");
}

TEST_F(ProviderCommandsTest, LauncherProfileImport) {
  EXPECT_EQ(import_provider_profile(*services_, "  ").error(), "launcher script path is required");
  EXPECT_FALSE(import_provider_profile(*services_, (dir_.path() / "missing.cmd").string()));
  const auto bad = dir_.path() / "bad.cmd";
  std::ofstream(bad) << "set CONFIG_ARGS=\xff\n";
  EXPECT_EQ(import_provider_profile(*services_, bad.string()).error(),
            "stream did not contain valid UTF-8");
  const auto script = dir_.path() / "Zeta Launcher.cmd";
  std::ofstream(script) << "set CONFIG_ARGS=-c model=m\n";
  auto settings = import_provider_profile(*services_, " " + script.string() + " ");
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->provider_profiles.size(), 1u);
  EXPECT_EQ(settings->provider_profiles[0].id, "zeta-launcher");
  std::ofstream(script) << "set CONFIG_ARGS=-c model=n\n";
  settings = import_provider_profile(*services_, script.string());
  ASSERT_EQ(settings->provider_profiles.size(), 1u);
  EXPECT_EQ(settings->provider_profiles[0].model, "n");
  EXPECT_NE(document("app_settings")->find("zeta-launcher"), std::string::npos);
}

}  // namespace
}  // namespace zazava::providers
