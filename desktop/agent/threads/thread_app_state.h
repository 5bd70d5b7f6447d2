#pragma once
// The members of the application state that the thread commands use, lent by
// reference (the application state outlives every command). Each store guards
// itself: a holder copies what it needs and lets go before it waits.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "common/util/guarded.h"
#include "desktop/agent/session/agent_sessions.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/remote_environment_store_record.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/bridge/event_emitter.h"
#include "desktop/codex_setup/mcp_server_store.h"
#include "desktop/settings/settings_state.h"
#include "desktop/symphony/symphony_db.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::agent {

using WorkspaceMap = std::map<std::string, app_state::WorkspaceEntry>;

// A choice that is not given (keep what is known), or given: a value, or
// none (clear it).
using PreferenceChoice = std::optional<std::optional<std::string>>;

struct ThreadAppState {
  util::Guarded<WorkspaceMap>& workspaces;
  settings::SettingsState& settings;
  util::Guarded<app_state::ThreadAccessStore>& thread_access;
  util::Guarded<app_state::ThreadRoutingStore>& thread_routes;
  util::Guarded<app_state::ThreadListCacheStore>& thread_list;
  codex_setup::McpServerStoreState& mcp_servers;
  util::Guarded<app_state::SkillSettingsStore>& skill_settings;
  util::Guarded<app_state::RemoteCodexEnvironmentStore>& remote_environments;
  const app_state::AppStatePool& app_state_db;
  const symphony::SymphonyPool& symphony_db;
  // The app data folder (the thread-lookup session works there).
  std::filesystem::path data_dir;
  AgentSessions& sessions;
  // The workspaces (a thread's runtime preference is kept with them).
  workspaces::Workspaces& workspace_service;
  // Front-end events of every window (the Symphony store signal and the like).
  bridge::EventEmitter& windows;
  // SQLite and file work leave the event loop for this executor.
  boost::asio::any_io_executor blocking;
  std::string client_version;
};

// A copy of the registered workspace, none when the id is unknown.
std::optional<app_state::WorkspaceEntry> find_workspace(ThreadAppState& state,
                                                        std::string_view workspace_id);
// The registered workspace's root path, or "workspace not found".
std::expected<std::string, std::string> workspace_root_path(ThreadAppState& state,
                                                            std::string_view workspace_id);

}  // namespace zazava::agent
