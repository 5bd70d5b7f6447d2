#pragma once
// The stores of the application state that the thread code reads and writes,
// over temporary app-state and Symphony databases, and a thread state built
// on them (with agent sessions that connect nothing unless a test asks).

#include <memory>
#include <mutex>

#include <boost/asio/thread_pool.hpp>

#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/agent/threads/thread_app_state.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/providers/session_route_resolution.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent::testing {

struct Stores {
  explicit Stores(const std::filesystem::path& data_dir)
      : app_state_db(app_state::open_app_state_db(data_dir / "app-state.sqlite").value()),
        symphony_db(symphony::open_symphony_db(data_dir / "symphony.sqlite").value()),
        settings(settings::AppSettings{}) {}

  util::Guarded<WorkspaceMap> workspaces;
  app_state::AppStatePool app_state_db;
  symphony::SymphonyPool symphony_db;
  settings::SettingsState settings;
  util::Guarded<app_state::ThreadAccessStore> thread_access;
  util::Guarded<app_state::ThreadRoutingStore> thread_routes;
  util::Guarded<app_state::ThreadListCacheStore> thread_list;
  codex_setup::McpServerStoreState mcp_servers;
  util::Guarded<app_state::SkillSettingsStore> skill_settings;
  util::Guarded<app_state::RemoteCodexEnvironmentStore> remote_environments;
  util::Guarded<app_state::ModelInstructionsThreadStore> model_instructions;
  util::Guarded<std::optional<std::string>> model_instructions_error;
  util::Guarded<workspaces::IdSet> scans_running;
  util::Guarded<app_state::RiskControlPolicyStore> risk_control_policies;
  util::Guarded<app_state::CodexAccountGatewayStore> account_gateway;
  std::mutex routes_mutex;
  providers::RouteStores routes;
  workspaces::WorkspaceRecordWriter records{app_state_db, workspaces, thread_routes, thread_access};

  workspaces::WorkspaceStores workspace_stores() {
    return {app_state_db,          workspaces,      thread_routes,
            thread_access,         thread_list,     scans_running,
            risk_control_policies, account_gateway, records};
  }

  // Registers the workspace in memory and in the `workspaces` table.
  void add_workspace(const std::string& id, const std::filesystem::path& path,
                     std::optional<std::string> codex_bin = std::nullopt) {
    app_state::WorkspaceEntry workspace;
    workspace.id = id;
    workspace.name = id;
    workspace.path = path.string();
    workspace.codex_bin = std::move(codex_bin);
    workspaces.lock()->emplace(id, workspace);
    EXPECT_TRUE(app_state::upsert_workspace_entry(app_state_db, workspace, {}, {}));
  }

  // What the sessions read of the stores.
  AgentSessionServices session_services(std::filesystem::path app_data_dir) {
    AgentSessionServices services;
    services.find_workspace =
        [this](std::string_view id) -> std::optional<app_state::WorkspaceEntry> {
      auto map = workspaces.lock();
      auto found = map->find(std::string(id));
      if (found == map->end()) return std::nullopt;
      return found->second;
    };
    services.settings = [this] {
      auto current = settings.current();
      return AgentSettingsView{current.codex_bin, current.default_profile_id};
    };
    services.build_route =
        [this](const app_state::WorkspaceEntry&, std::string profile_id,
               std::optional<std::string> supplier_id, std::optional<std::string> override_id,
               RuntimeSteps steps) -> asio::awaitable<std::expected<SessionRuntime, std::string>> {
      providers::RouteStores copy;
      {
        std::lock_guard lock(routes_mutex);
        copy = routes;
      }
      auto runtime = providers::resolve_session_route(copy, profile_id, supplier_id, override_id);
      if (runtime) steps.apply_all(*runtime);
      co_return runtime;
    };
    services.client_version = "0.1.0";
    services.thread_routes = [this] { return thread_routes.copy().routes; };
    services.load_thread_runtime_route = [this](std::string_view w, std::string_view t) {
      return app_state::load_workspace_thread_runtime_route(app_state_db, w, t);
    };
    services.load_thread_service_tier = [this](std::string_view w, std::string_view t) {
      return app_state::load_workspace_thread_service_tier(app_state_db, w, t);
    };
    services.app_data_dir = std::move(app_data_dir);
    return services;
  }
};

// A thread state over `Stores`, with its own runtime, event road and sessions.
class LocalThreadState {
 public:
  explicit LocalThreadState(const std::filesystem::path& data_dir)
      : stores(data_dir),
        path(journal, windows, runtime.executor()),
        pipeline(std::make_shared<AgentEventPipeline>(runtime.executor(), path)),
        sessions(std::make_shared<AgentSessions>(runtime.executor(),
                                                 stores.session_services(data_dir), pipeline)),
        workspace_service(std::make_shared<workspaces::Workspaces>(
            runtime.executor(), blocking, stores.workspace_stores(), sessions, windows)),
        threads{stores.workspaces,
                stores.settings,
                stores.thread_access,
                stores.thread_routes,
                stores.thread_list,
                stores.mcp_servers,
                stores.skill_settings,
                stores.remote_environments,
                stores.app_state_db,
                stores.symphony_db,
                data_dir,
                *sessions,
                *workspace_service,
                windows,
                blocking.get_executor(),
                "0.1.0"} {}

  Runtime runtime;
  boost::asio::thread_pool blocking{2};
  Stores stores;
  bridge::AppServerEventJournal journal;
  RecordingEmitter windows;
  bridge::AppServerEventPath path;
  std::shared_ptr<AgentEventPipeline> pipeline;
  std::shared_ptr<AgentSessions> sessions;
  std::shared_ptr<workspaces::Workspaces> workspace_service;
  ThreadAppState threads;
};

}  // namespace zazava::agent::testing
