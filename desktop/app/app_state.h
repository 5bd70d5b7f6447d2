#pragma once

// AppState: the one object through which every command, task and event
// handler reaches the program's data and runtimes. Built once at set-up by
// new_app_state (app_state_construction.h), then shared (std::shared_ptr)
// for the life of the process; nothing replaces it, each member changes in
// place under its own lock.
//
// Members are declared in the order of the state's table; the destructor
// releases the members with teardown work (sessions, supervisors, channels)
// in that order, first row first. Members whose owner
// subsystem has not landed yet are held as a clearly named placeholder (a
// JSON value table, or a null shared_ptr to the owner's type) that the owner
// replaces with its own type.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "desktop/app/guarded.h"
#include "desktop/app/initial_runtime_records.h"
#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app/window_event_relay.h"
#include "desktop/app_state_db/account_gateway_store_record.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/mcp_server_store_record.h"
#include "desktop/app_state_db/murrel_records.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/remote_environment_store_record.h"
#include "desktop/app_state_db/risk_control_policy_records.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/bridge/app_server_event_journal.h"
#include "desktop/bridge/app_server_event_path.h"
#include "desktop/codex_setup/mcp_server_store.h"
#include "desktop/settings/settings_state.h"
#include "desktop/symphony/symphony_db.h"
#include "desktop/workspaces/workspace_record_writer.h"
#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/zelm_host.h"
#include "desktop/zelm_client/zelm_store_state.h"

namespace zazava::agent {
class AgentSessions;          // the live agent sessions (session registry)
class TurnTelemetryRecorder;  // the desktop's turn telemetry tracker and its writes
class AgentEventPipeline;     // the agent's entry into the road of agent messages
class ConversationService;    // threads and turns: the commands' bodies and registries
class ActiveTurnSet;          // the threads believed to run a turn
}  // namespace zazava::agent

namespace zazava::workspaces {
class Workspaces;  // the workspace list, connections and scans
}  // namespace zazava::workspaces

namespace zazava::app {

inline constexpr std::size_t kAppServerEventCapacity = 20'000;
inline constexpr std::size_t kTerminalStreamCapacity = 4'096;
inline constexpr std::size_t kDynamicIslandChannelCapacity = 512;

// A runtime table whose record belongs to a subsystem not built yet: entries
// by key as JSON values. The owner replaces it with its own type.
using PlaceholderTable = std::map<std::string, boost::json::value, std::less<>>;

// A lock that guards no data: it serialises whole operations.
using OperationLock = std::mutex;

struct PetRuntimeLease {
  std::optional<std::string> owner_id;
  std::uint64_t expires_at = 0;
};

struct LiveChatTabs {
  std::vector<boost::json::value> tabs;
  std::optional<std::string> active_tab_id;
  std::int64_t revision = 0;
};

struct MurrelListedThreads {
  std::vector<std::string> thread_ids;
  std::optional<std::string> scope;
};

struct DictationRuntime {
  std::string asr_model = "contextual";
  std::optional<std::string> model_path;
  std::optional<std::string> last_error;
  bool listening = false;
  bool downloading = false;
};

struct DynamicIslandState {
  boost::json::value snapshot;
  boost::json::value status;
};

struct AppState {
  AppState(app_state::AppStatePool app_state_db, symphony::SymphonyPool symphony_db,
           settings::AppSettings settings);
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;
  ~AppState();

  // 1-6: workspaces, live sessions, terminals, per-key locks, terminal runs.
  Guarded<WorkspaceMap> workspace_entries;
  // The agent-session code owns the session registry; the state holds it.
  std::shared_ptr<agent::AgentSessions> workspace_sessions;
  // The thread and turn side of the agent (made with the sessions by the
  // desktop run's agent wiring; null where a state is built without it).
  std::shared_ptr<agent::ConversationService> conversations;
  // The workspaces the thread service keeps thread routes with, and the
  // active-turn set the road of agent messages keeps in step.
  std::shared_ptr<workspaces::Workspaces> workspace_service;
  std::shared_ptr<agent::ActiveTurnSet> active_turns;
  Guarded<PlaceholderTable> terminal_sessions;
  Guarded<PlaceholderTable> terminal_viewport_leases;
  Guarded<std::map<std::string, std::weak_ptr<OperationLock>, std::less<>>> keyed_locks;
  Guarded<PlaceholderTable> terminal_run_tasks;

  // 7-9: places on disk.
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> resource_dir;
  std::filesystem::path status_card_plugin_cache_dir;

  // 10-11: settings (with their write locks and the extensions flag) and
  // the dictation runtime.
  settings::SettingsState settings;
  Guarded<DictationRuntime> voice_state;

  // 12-14: status cards.
  Guarded<app_state::StatusCardPluginStore> status_card_plugins;
  Guarded<std::map<std::string, app_state::StatusCardRuntimeSnapshot, std::less<>>>
      status_card_snapshots;
  Guarded<PlaceholderTable> status_card_runtime_leases;

  // 15-19: providers, suppliers, MCP servers, skills, remote environments.
  Guarded<app_state::ProviderStore> provider_definitions;
  Guarded<app_state::SupplierStore> supplier_definitions;
  codex_setup::McpServerStoreState mcp_servers;
  Guarded<app_state::SkillSettingsStore> skill_settings;
  Guarded<app_state::RemoteCodexEnvironmentStore> remote_environments;
  Guarded<std::set<std::string, std::less<>>> remote_environment_workspace_ids;
  Guarded<PlaceholderTable> remote_environment_runtimes;

  // 22-25: Zelm and the account gateway.
  std::shared_ptr<zelm_client::ZelmStoreState> zelm_state;
  // The sidecar's runtime record and its start lock.
  std::shared_ptr<zelm_client::ZelmRuntime> zelm_supervisor;
  // What the Zelm commands, session preparation and exit path reach; set
  // during setup once the shell's folders and executors are known.
  std::shared_ptr<const zelm_client::ZelmHost> zelm;
  Guarded<app_state::CodexAccountGatewayStore> account_gateway;
  std::shared_ptr<Guarded<AccountGatewaySupervisionState>> account_gateway_runtime;

  // 26-28: risk control and the Vantor instructions.
  Guarded<app_state::RiskControlPolicyStore> risk_control_policies;
  Guarded<app_state::ModelInstructionsThreadStore> vantor_instructions;
  Guarded<std::optional<std::string>> vantor_instructions_error;

  // 29-43: mobile gateway, Murrel, pet.
  std::shared_ptr<Guarded<MobileGatewayStatus>> mobile_gateway_runtime;
  Guarded<app_state::MurrelStore> murrel_state;
  Guarded<app_state::PetStore> pet_state;
  Guarded<PetRuntimeLease> pet_runtime_lease;
  Guarded<std::vector<boost::json::value>> pet_action_queue;
  Guarded<std::optional<std::string>> murrel_runtime_status;
  Guarded<std::shared_ptr<void>> murrel_runtime;         // the running bridge (Murrel runtime)
  Guarded<std::shared_ptr<void>> murrel_hidden_session;  // the bridge's hidden-route session
  Guarded<PlaceholderTable> murrel_dispatches;
  Guarded<PlaceholderTable> murrel_routes;
  Guarded<std::map<std::string, std::uint64_t, std::less<>>> murrel_seen_messages;
  Guarded<PlaceholderTable> murrel_ingress_table;
  Guarded<std::map<std::string, std::string, std::less<>>> murrel_typing_tickets;
  Guarded<std::set<std::string, std::less<>>> murrel_ingress_ids;
  Guarded<MurrelListedThreads> murrel_listed_threads;

  // 44-52: windows, tabs, thread stores.
  Guarded<LiveChatTabs> live_chat_tabs;
  Guarded<app_state::ThreadListCacheStore> thread_list;
  Guarded<app_state::ThreadRoutingStore> thread_routes;
  Guarded<app_state::ThreadAccessStore> thread_access;
  Guarded<app_state::PersistedChatTabsState> chat_tabs;
  Guarded<std::deque<std::string>> pending_workspace_open_paths;
  Guarded<std::deque<std::string>> pending_config_import_urls;
  Guarded<app_state::WindowLayoutStore> layout;
  Guarded<std::set<std::string, std::less<>>> workspace_scans_running;

  // 53-55: dynamic island and the phones' tables.
  std::shared_ptr<Guarded<DynamicIslandState>> dynamic_island;
  std::shared_ptr<Guarded<IslandLinkStatus>> floating_island_ipc;
  Guarded<PlaceholderTable> mobile_runtime_tables;

  // 56-60: databases and telemetry.
  app_state::AppStatePool app_state_db;
  symphony::SymphonyPool symphony_db;
  Guarded<std::set<std::string, std::less<>>> symphony_thread_ids;
  Guarded<std::set<std::string, std::less<>>> window_shell_ids;
  // The turn telemetry tracker writes through its own handle of the pool.
  app_state::AppStatePool turn_telemetry_db;
  // The one serialised update of a workspace record (over the database, the
  // workspace entries and the thread routing and access stores above), for
  // every writer of workspace records.
  workspaces::WorkspaceRecordWriter workspace_records;
  // The tracker of the sessions this process runs itself, with its writes;
  // made by the desktop run (it needs the runtime and the blocking pool).
  std::shared_ptr<agent::TurnTelemetryRecorder> turn_telemetry;

  // 61-64: the agent event journal (it hands out the sequence numbers,
  // starting at 1), the windows' events, the one road of agent messages to
  // the chat windows, and the phones' terminal streams.
  std::shared_ptr<bridge::AppServerEventJournal> app_server_event_journal;
  std::shared_ptr<WindowEventRelay> window_events;
  // Made by the desktop run before the command bridge serves (the road needs
  // the runtime's executor); null where a state is built without that run.
  std::shared_ptr<bridge::AppServerEventPath> app_server_events;
  // The sessions' entry into that road (agent titles stored on the way).
  std::shared_ptr<agent::AgentEventPipeline> agent_events;
  Guarded<std::deque<boost::json::value>> terminal_streams;

  // Locks without data.
  OperationLock terminal_service_start_lock;
  OperationLock workspace_connect_lock;
  OperationLock remote_environment_lock;
  OperationLock account_gateway_start_lock;
  OperationLock account_gateway_work_lock;
  OperationLock turn_start_lock;
  OperationLock mobile_gateway_config_lock;
  OperationLock murrel_runtime_lock;

  // Counter of the terminal streams (the first number handed out is 1); the
  // journal keeps its own.
  std::atomic<std::uint64_t> terminal_stream_seq{1};

  // The port settled at start-up (the built-in browser's), and the port the
  // UI browser gets: only one configured explicitly.
  std::optional<std::uint16_t> browser_remote_debugging_port;
  std::optional<std::uint16_t> ui_remote_debugging_port;
  std::atomic<bool> quit_requested{false};

  // The per-key lock of `key`, created when absent; it lives while a holder
  // keeps the returned pointer.
  std::shared_ptr<OperationLock> keyed_lock(const std::string& key);
  // The settings member's copy of browserExtensionsEnabled.
  bool browser_extensions_enabled() const { return settings.browser_extensions_enabled(); }
};

}  // namespace zazava::app
