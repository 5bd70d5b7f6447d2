#pragma once
// The live agent sessions of the desktop program: the session registry, the
// connection of a workspace to a session, and the choice of the session that
// serves a command. The application state owns one AgentSessions.

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/async_primitives.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/app_state_db/answer_records.h"

namespace zazava::agent {

// What the settings record holds for the agent connection.
struct AgentSettingsView {
  std::optional<std::string> codex_bin;
  std::optional<std::string> default_profile_id;
};

// The route of one request as the caller has it.
struct RouteRequest {
  std::optional<std::string> profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> session_profile_id;
};

// What connecting needs of the rest of the program.
struct AgentSessionServices {
  std::function<std::optional<app_state::WorkspaceEntry>(std::string_view)> find_workspace;
  std::function<AgentSettingsView()> settings;
  // Resolves the route of a resolved profile id and prepares it (account
  // gateway, Zelm, model catalog): the runtime a session starts with. The
  // steps run at their places in that preparation.
  std::function<asio::awaitable<std::expected<SessionRuntime, std::string>>(
      const app_state::WorkspaceEntry&, std::string profile_id,
      std::optional<std::string> supplier_id, std::optional<std::string> real_provider_override,
      RuntimeSteps steps)>
      build_route;
  // The session profile id alone of a route (its resolution, without the
  // preparation's network and file work); when empty, build_route serves.
  std::function<std::expected<std::string, std::string>(
      std::string profile_id, std::optional<std::string> supplier_id,
      std::optional<std::string> real_provider_override)>
      resolve_route_key;
  std::string client_version;
  // The thread routing store's routes, and the chat tabs last reported.
  std::function<std::vector<ThreadRoutingEntry>()> thread_routes;
  std::function<std::vector<LiveChatTabRef>()> live_chat_tabs;
  // Reads of the thread's `workspace_threads` row (route columns, service tier).
  std::function<std::expected<std::optional<PersistedThreadRoute>, std::string>(std::string_view,
                                                                                std::string_view)>
      load_thread_runtime_route;
  std::function<std::expected<std::optional<std::string>, std::string>(std::string_view,
                                                                       std::string_view)>
      load_thread_service_tier;
  // The folder that holds the broker's info file, and the program started as
  // the broker (empty: this program).
  std::filesystem::path app_data_dir;
  std::filesystem::path broker_program;
};

class SessionRegistry {
 public:
  SessionPtr find(std::string_view key) const;
  // Inserts under `key`; returns the session it displaced, if any.
  SessionPtr insert(const std::string& key, SessionPtr session);
  // Removes `key` only while it still maps to `session`.
  void remove_if_same(const std::string& key, const SessionPtr& session);
  std::vector<std::pair<std::string, SessionPtr>> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SessionPtr, std::less<>> sessions_;
};

class AgentSessions {
 public:
  AgentSessions(asio::any_io_executor executor, AgentSessionServices services,
                std::shared_ptr<AgentEventPipeline> pipeline);

  // Makes sure `session_registry` holds a live session for the route under
  // its key: reuses a live one with the same runtime fingerprint, replaces a
  // dead or changed one (or any, with `force_respawn`).
  asio::awaitable<std::expected<void, std::string>> connect_workspace_inner(
      std::string workspace_id, RouteRequest route, bool force_respawn = false);

  // The registered session of a route, without connecting.
  asio::awaitable<std::expected<SessionPtr, std::string>> resolve_session_profile_id(
      std::string workspace_id, RouteRequest route);
  // Connects when needed, then resolves.
  asio::awaitable<std::expected<SessionPtr, std::string>> ensure_workspace_session(
      std::string workspace_id, RouteRequest route);
  // The session of a workspace-level command (default profile unless a
  // session profile id is asked for), created when none is usable.
  asio::awaitable<std::expected<SessionPtr, std::string>> session_for_workspace_command(
      std::optional<std::string> session_profile_id, std::string workspace_id);
  SessionPtr lookup_session_by_key(std::string_view key) const { return registry_.find(key); }

  // --- threads ---------------------------------------------------------
  // The session of a thread: its persisted route when the request agrees
  // with it, the session of the chat tab that shows it, else the request's
  // own route. Never connects.
  asio::awaitable<std::expected<SessionPtr, std::string>> resolve_thread_session(
      std::string workspace_id, std::string thread_id, RouteRequest route);
  // The same, connecting the workspace when needed.
  asio::awaitable<std::expected<SessionPtr, std::string>> resolve_thread_session_connected(
      std::string workspace_id, std::string thread_id, RouteRequest route);
  // resolve_thread_session, reconnecting only when the session found is dead.
  asio::awaitable<std::expected<SessionPtr, std::string>> session_for_thread_history(
      std::string workspace_id, std::string thread_id, RouteRequest route);
  std::optional<std::string> resolve_tab_session_key(
      std::string_view workspace_id, std::string_view thread_id,
      const std::optional<std::string>& explicit_key) const;
  std::optional<ThreadRoutingEntry> load_persisted_thread_route(std::string_view workspace_id,
                                                                std::string_view thread_id) const;
  std::optional<std::string> resolve_thread_service_tier(
      std::string_view workspace_id, std::string_view thread_id,
      const std::optional<ThreadRoutingEntry>& entry) const;
  std::expected<std::string, std::string> workspace_root_path(std::string_view workspace_id) const;

  // Answers a server request of a thread's session (an approval from a
  // phone, say); only a request that is pending for that thread is answered.
  asio::awaitable<std::expected<void, std::string>> respond_to_thread_server_request(
      std::string workspace_id, std::string thread_id, boost::json::value request_id,
      boost::json::value result);

  // The runtime a thread is started with: the route, the user's codex
  // defaults (plain route), the feature flags and an explicit model.
  asio::awaitable<std::expected<SessionRuntime, std::string>> build_session_runtime(
      std::string workspace_id, RouteRequest route, std::optional<std::string> model);

  // The session key the route resolves to (workspace id "::" effective
  // session profile id), for callers that need it before connecting.
  asio::awaitable<std::expected<std::string, std::string>> session_key_for(std::string workspace_id,
                                                                           RouteRequest route);

  // --- ending sessions ---------------------------------------------------
  // Ends the registered session `key` maps to, if it is `session`: it leaves
  // the registry at once and its agent is closed. A session started later
  // in its workspace waits until that agent has exited, so that no thread is
  // open in two agents (the second would find it already has a writer).
  asio::awaitable<std::expected<void, std::string>> end_session(const std::string& key,
                                                                SessionPtr session);
  // The same, in the background, for every attached session whose session
  // profile id is one of `session_profile_ids` (the chat tabs of a page that
  // is gone).
  void release_attached_sessions(const std::vector<std::string>& session_profile_ids);

  SessionRegistry& registry() { return registry_; }
  AgentEventPipeline& pipeline() { return *pipeline_; }

 private:
  using EndSignal = asio::experimental::concurrent_channel<void(boost::system::error_code)>;
  // The sessions on their way out, by workspace id; shared with the
  // background closes, which may outlast this object.
  struct EndingSessions {
    std::mutex mutex;
    std::multimap<std::string, std::shared_ptr<EndSignal>, std::less<>> signals;
  };
  // Takes the session out of the registry and counts it as ending until
  // the signal returned is closed.
  std::shared_ptr<EndSignal> begin_ending(const std::string& key, const SessionPtr& session);
  static asio::awaitable<std::expected<void, std::string>> finish_ending(
      std::shared_ptr<EndingSessions> ending, SessionPtr session,
      std::shared_ptr<EndSignal> signal);
  // Waits until the sessions of the workspace that are ending have ended.
  asio::awaitable<void> wait_for_ending_sessions(const std::string& workspace_id);

  struct ResolvedRoute {
    app_state::WorkspaceEntry workspace;
    AgentSettingsView settings;
    SessionRuntime runtime;
    std::string effective_profile_id;
    std::string session_key;
  };
  asio::awaitable<std::expected<ResolvedRoute, std::string>> resolve_route(
      const std::string& workspace_id, const RouteRequest& route);
  // Which route serves a thread, before resolution (steps shared by the
  // three thread resolutions).
  RouteRequest thread_route_request(const std::string& workspace_id, const std::string& thread_id,
                                    const RouteRequest& route) const;
  asio::awaitable<std::expected<SessionPtr, std::string>> start_session(
      const app_state::WorkspaceEntry& workspace, settings::ProviderProfile profile,
      std::map<std::string, std::string> env, std::string fingerprint,
      std::optional<std::string> codex_bin);
  std::shared_ptr<AsyncMutex> connect_lock(const std::string& workspace_id);

  asio::any_io_executor executor_;
  AgentSessionServices services_;
  std::shared_ptr<AgentEventPipeline> pipeline_;
  SessionRegistry registry_;
  std::mutex connect_locks_mutex_;
  std::map<std::string, std::shared_ptr<AsyncMutex>> connect_locks_;
  std::shared_ptr<EndingSessions> ending_ = std::make_shared<EndingSessions>();
};

}  // namespace zazava::agent
