#include "desktop/app/app_state_construction.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "common/json/record.h"
#include "desktop/app/startup_documents.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

class AppStateConstructionTest : public ::testing::Test {
 protected:
  std::filesystem::path data_dir() const { return folder_.path() / "data"; }

  app_state::AppStatePool open_pool() {
    auto pool = app_state::open_app_state_db(data_dir() / "app-state.sqlite");
    EXPECT_TRUE(pool) << (pool ? "" : pool.error());
    return *pool;
  }
  void store(std::string_view key, std::string_view text) {
    ASSERT_TRUE(app_state::save_app_state_document_text(open_pool(), key, text, 1));
  }
  std::optional<std::string> stored(std::string_view key) {
    return app_state::load_app_state_document_text(open_pool(), key).value();
  }
  std::shared_ptr<AppState> build(std::vector<std::string> args = {}) {
    auto state = new_app_state({data_dir(), std::nullopt, std::move(args)});
    EXPECT_TRUE(state) << (state ? "" : state.error());
    return state ? *state : nullptr;
  }

  zazava::testing::TempFolder folder_;
};

TEST_F(AppStateConstructionTest, FreshFolderGivesDefaultsAndCreatesBothDatabases) {
  auto state = build();
  ASSERT_TRUE(state);
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "app-state.sqlite"));
  EXPECT_TRUE(std::filesystem::exists(data_dir() / "symphony.sqlite"));
  EXPECT_TRUE(std::filesystem::is_directory(data_dir() / "status-card-plugin-cache"));
  struct stat cache {};
  ASSERT_EQ(::stat((data_dir() / "status-card-plugin-cache").c_str(), &cache), 0);
  EXPECT_EQ(cache.st_mode & 07777, 0700u);
  auto settings = state->settings.current();
  EXPECT_TRUE(settings.mobile_gateway_lan_enabled);
  EXPECT_EQ(settings.terminal_runtime_mode, "attached");
  EXPECT_TRUE(stored("app_settings").has_value());
  auto layout = state->layout.copy();
  ASSERT_EQ(layout.windows.size(), 1u);
  EXPECT_EQ(layout.windows[0].title, "Zazava");
  EXPECT_EQ(state->pet_state.copy().user_id, "desktop-pet");
  EXPECT_EQ(state->remote_environments.copy().version, 3u);
  EXPECT_EQ(state->mcp_servers.copy().version, 1u);
  auto gateway = state->account_gateway.copy();
  EXPECT_EQ(gateway.created_at_ms, gateway.updated_at_ms);
  EXPECT_NE(gateway.created_at_ms, 0u);
  EXPECT_EQ(state->murrel_state.copy().binding.mode, "hiddenDefault");
  EXPECT_EQ(state->mobile_gateway_runtime->copy().phase, "stopped");
  EXPECT_EQ(state->mobile_gateway_runtime->copy().lan_port, 6767);
  EXPECT_FALSE(state->quit_requested.load());
  // Nothing asked for a UI port; the built-in browser still has one.
  EXPECT_EQ(state->ui_remote_debugging_port, std::nullopt);
  EXPECT_TRUE(state->browser_remote_debugging_port.has_value());
}

// A document that does not read gives its default, and its text is kept in a
// backup document beside it, so that the default saved over it (settings)
// loses nothing.
TEST_F(AppStateConstructionTest, UnreadableDocumentsGiveDefaultsAndTheirTextIsKept) {
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"app_settings", R"({"appTheme":42})"},
      {"provider_store", R"({"providers":null})"},
      {"pet_store", R"({"adopted":null})"},
      {"murrel_store", R"({"binding":null})"},
      {"window_layout", R"({"windows":[{"id":"main"}]})"},
      {"risk_control_policy_store", R"({"policies":[{"scopeType":"thread"}]})"},
      {"model_instructions_thread_store", R"({"revision":1,"entries":[],"updatedAt":5})"},
      {"mcp_server_store", R"({"servers":null})"},
  };
  for (const auto& [key, text] : broken)
    store(key, text);
  auto state = build();
  ASSERT_TRUE(state);
  for (const auto& [key, text] : broken) {
    SCOPED_TRACE(key);
    EXPECT_EQ(stored(unreadable_backup_key(key, text)), text);
  }
  // Settings were saved back as defaults; the other documents stay as stored.
  EXPECT_NE(stored("app_settings"), R"({"appTheme":42})");
  EXPECT_EQ(stored("pet_store"), R"({"adopted":null})");
  EXPECT_EQ(state->settings.current().app_theme, "system");
  EXPECT_EQ(state->pet_state.copy().user_id, "desktop-pet");
  EXPECT_EQ(state->layout.copy().windows.size(), 1u);
  EXPECT_TRUE(state->vantor_instructions_error.copy().has_value());
  EXPECT_TRUE(state->mcp_servers.copy().servers.empty());

  // A second start keeps the same backup once (one row per distinct text).
  auto again = build();
  ASSERT_TRUE(again);
  EXPECT_EQ(stored(unreadable_backup_key("pet_store", R"({"adopted":null})")),
            R"({"adopted":null})");
}

// Damage of any kind (bytes that are not UTF-8, which the text load itself
// refuses, a cut-off text, a value of the wrong type) gives the default, keeps
// the stored bytes unchanged beside the document and says so in the log.
TEST_F(AppStateConstructionTest, DamagedDocumentsAreKeptAndLoggedBeforeTheDefaultIsUsed) {
  struct Case {
    std::string label;
    std::string key;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"byte that is not UTF-8", "app_settings", "{\"appTheme\":\"dark\xff\"}"},
      {"byte that is not UTF-8", "pet_store", "{\"userId\":\"\xc3\x28\"}"},
      {"cut-off JSON", "app_settings", R"({"appTheme":"da)"},
      {"cut-off JSON", "pet_store", R"({"userId":)"},
      {"wrong type", "app_settings", "true"},
      {"wrong type", "pet_store", R"("pet")"},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.label + " in " + damaged.key);
    store(damaged.key, damaged.bytes);
    codex_setup::testing::LogCapture log("zazava_lib::state");
    auto state = build();
    ASSERT_TRUE(state);
    const std::string backup = unreadable_backup_key(damaged.key, damaged.bytes);
    EXPECT_EQ(app_state::load_app_state_document_bytes(open_pool(), backup).value(), damaged.bytes);
    EXPECT_TRUE(log.contains("key=" + damaged.key + " backup_key=" + backup));
    EXPECT_EQ(state->settings.current().app_theme, "system");
    EXPECT_EQ(state->pet_state.copy().user_id, "desktop-pet");
  }
}

// A store that reads but whose content start-up rejects starts from its
// default as well; its text is kept beside it before any save replaces it.
TEST_F(AppStateConstructionTest, RejectedStoresStartEmptyAndTheirTextIsKept) {
  const std::string remote =
      R"({"version":3,"profiles":[{"id":"p"},{"id":"p"}],"threadAttachments":[]})";
  const std::string instructions =
      R"({"revision":4,"entries":[{"threadId":"t","enabled":true,"updatedAt":1}]})";
  store("remote_codex_environment_store", remote);
  store("model_instructions_thread_store", instructions);
  auto state = build();
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->remote_environments.copy().profiles.empty());
  EXPECT_TRUE(state->vantor_instructions.copy().entries.empty());
  EXPECT_EQ(state->vantor_instructions_error.copy(),
            "Vantor instructions are empty while one or more threads have Vantor enabled");
  EXPECT_EQ(stored(unreadable_backup_key("remote_codex_environment_store", remote)), remote);
  EXPECT_EQ(stored(unreadable_backup_key("model_instructions_thread_store", instructions)),
            instructions);
  // Start-up itself writes neither back.
  EXPECT_EQ(stored("remote_codex_environment_store"), remote);
}

// One bad provider record costs that record only: the others load, the
// launch profiles follow them, and the stored text is kept beside the
// document.
TEST_F(AppStateConstructionTest, ABadProviderRecordLeavesTheOthers) {
  const std::string text =
      R"({"providers":[{"id":"good","name":"good","createdAt":1},{"id":"bad","name":"bad"},)"
      R"({"id":"x.base_url","name":"x","createdAt":1}],"activeId":"good"})";
  store("provider_store", text);
  auto state = build();
  ASSERT_TRUE(state);
  auto providers = state->provider_definitions.copy();
  ASSERT_EQ(providers.providers.size(), 1u);
  EXPECT_EQ(providers.providers[0].id, "good");
  EXPECT_EQ(stored(unreadable_backup_key("provider_store", text)), text);
  auto settings = state->settings.current();
  ASSERT_EQ(settings.provider_profiles.size(), 1u);
  EXPECT_EQ(settings.default_profile_id, "good");
}

TEST_F(AppStateConstructionTest, OlderFormsAreRepaired) {
  store("app_settings",
        R"({"terminalRuntimeMode":" Detached ","nativeVoiceAsrModel":"NORMAL",)"
        R"("mobileGatewayLanPreferenceInitialized":false,"mobileGatewayLanEnabled":false,)"
        R"("browserRemoteDebuggingPort":9222})");
  store("provider_store",
        R"({"providers":[{"id":" p1 ","name":"One","createdAt":1},)"
        R"({"id":"g","name":"AccountGateway","createdAt":1}],"activeId":"nope"})");
  const std::string supplier_fields =
      R"("name":"S","baseUrl":"u","wireApi":"responses","requiresDadezeAuth":false,)"
      R"("createdAt":1,"updatedAt":1)";
  store("supplier_store", R"({"suppliers":[{"id":"managed-codex-account-gateway",)" +
                              supplier_fields + R"(},{"id":" s1 ",)" + supplier_fields + "}]}");
  store("skill_settings_store", R"({"version":7,"workspaces":[{"workspaceId":" "}]})");
  store("window_layout", R"({"version":7,"windows":[]})");
  store("status_card_runtime_snapshots",
        R"([{"key":"k","pluginId":"p","pending":true,"ownerId":"w"},{"key":"x","pluginId":" "}])");
  store("remote_codex_environment_store", R"({"version":1})");
  auto state = build();
  ASSERT_TRUE(state);
  auto settings = state->settings.current();
  EXPECT_EQ(settings.terminal_runtime_mode, "detached");
  EXPECT_EQ(settings.native_voice_asr_model, "normal");
  EXPECT_TRUE(settings.mobile_gateway_lan_enabled);
  EXPECT_EQ(state->ui_remote_debugging_port, 9222);
  EXPECT_EQ(state->browser_remote_debugging_port, 9222);
  auto providers = json::from_json<app_state::ProviderStore>(*stored("provider_store"));
  ASSERT_TRUE(providers);
  ASSERT_EQ(providers->providers.size(), 1u);
  EXPECT_EQ(providers->providers[0].id, "p1");
  EXPECT_EQ(providers->active_id, std::nullopt);
  auto suppliers = json::from_json<app_state::SupplierStore>(*stored("supplier_store"));
  ASSERT_TRUE(suppliers);
  ASSERT_EQ(suppliers->suppliers.size(), 1u);
  EXPECT_EQ(suppliers->suppliers[0].id, "s1");
  auto skills = state->skill_settings.copy();
  EXPECT_EQ(skills.version, 1u);
  EXPECT_TRUE(skills.workspaces.empty());
  EXPECT_EQ(state->layout.copy().version, 1u);
  auto snapshots = state->status_card_snapshots.copy();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_FALSE(snapshots.at("k").pending);
  EXPECT_EQ(state->remote_environments.copy().version, 3u);
}

TEST_F(AppStateConstructionTest, CommandLineWorkspacesAndManagedResources) {
  std::filesystem::create_directories(data_dir() / "managed-resources" / "inner");
  auto state = build({"--zazava-open-workspace", "\"/w/one\"", "--zazava-open-workspace=/w/two",
                      "--zazava-open-workspace", "--other", "--zazava-open-workspace"});
  ASSERT_TRUE(state);
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "managed-resources"));
  auto pending = state->pending_workspace_open_paths.copy();
  EXPECT_EQ(std::vector<std::string>(pending.begin(), pending.end()),
            (std::vector<std::string>{"/w/one", "/w/two"}));
}

TEST_F(AppStateConstructionTest, OnlyAnUnopenableDatabaseStopsStartUp) {
  std::filesystem::create_directories(data_dir());
  {
    std::ofstream out(data_dir() / "app-state.sqlite");
    out << "this is not a database, only some text that fills the header page";
  }
  auto state = new_app_state({data_dir(), std::nullopt, {}});
  ASSERT_FALSE(state);
  EXPECT_TRUE(state.error().starts_with("failed to initialize app-state sqlite ")) << state.error();

  std::filesystem::remove(data_dir() / "app-state.sqlite");
  std::filesystem::create_directories(data_dir() / "symphony.sqlite");  // a folder: cannot open
  auto symphony = new_app_state({data_dir(), std::nullopt, {}});
  ASSERT_FALSE(symphony);
  EXPECT_TRUE(symphony.error().starts_with("failed to initialize Symphony sqlite "))
      << symphony.error();
}

}  // namespace
}  // namespace zazava::app

namespace zazava::app {
namespace {

TEST_F(AppStateConstructionTest, WorkspacesRoutesAccessAndTheCacheComeBackAfterARestart) {
  {
    auto state = build();
    ASSERT_TRUE(state);
    app_state::WorkspaceEntry entry;
    entry.id = "w1";
    entry.name = "Project";
    entry.path = "/src/project";
    entry.created_at = 7;
    entry.pinned = true;
    entry.imported_threads = {{"t1", "preview", {}, "/src/project", {}, {}, 1, 2, {}}};
    app_state::ThreadRoutingEntry route{"t1", "w1", "p", "s", {}, {}, {}, {}, {}, 3};
    app_state::ThreadAccessEntry access{"t1", "w1", "read-only", 3};
    ASSERT_TRUE(
        upsert_workspace_and_thread_rows(state->app_state_db, entry, {{route}}, {{access}}));
    // The route names a stored provider and supplier: start-up keeps only
    // routes to known ones.
    store("supplier_store",
          R"({"suppliers":[{"id":"s","name":"S","baseUrl":"u","wireApi":"responses",)"
          R"("requiresDadezeAuth":false,"createdAt":1,"updatedAt":1}]})");
    store("provider_store", R"({"providers":[{"id":"p","name":"p","createdAt":1}]})");
    state->thread_list.replace({{{"w1", 5, {}}}});
    ASSERT_TRUE(app_state::save_app_state_document(state->app_state_db, "thread_list_cache",
                                                   state->thread_list.copy(), 1));
  }
  auto restarted = build();
  ASSERT_TRUE(restarted);
  const auto workspaces = restarted->workspace_entries.copy();
  ASSERT_EQ(workspaces.size(), 1u);
  EXPECT_TRUE(workspaces.at("w1").pinned);
  EXPECT_EQ(workspaces.at("w1").imported_threads.size(), 1u);
  EXPECT_EQ(restarted->thread_routes.copy().routes.size(), 1u);
  EXPECT_EQ(restarted->thread_access.copy().entries.size(), 1u);
  EXPECT_EQ(restarted->thread_list.copy().entries.size(), 1u);
}

}  // namespace
}  // namespace zazava::app
