#pragma once

// The workspace commands: the program's project folders, their agent
// sessions, the discovery of their threads and the per-workspace thread-list
// cache. One Workspaces object serves the whole program; it works on the
// application state's members through WorkspaceStores and reaches the
// neighbours that are not part of it through WorkspaceServices.
//
// Every change of a workspace record (rename, pin, thread removal, runtime
// preference) goes through the stores' WorkspaceRecordWriter, which the
// other writers of workspace records share: one turn per workspace from the
// copy of the record to its publication, memory changed only once the
// tables hold the change.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>

#include "common/util/guarded.h"
#include "desktop/agent/session/agent_sessions.h"
#include "desktop/app_state_db/account_gateway_store_record.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/risk_control_policy_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/bridge/event_emitter.h"
#include "desktop/workspaces/workspace_record_writer.h"
#include "desktop/workspaces/workspace_records.h"

namespace zazava::workspaces {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<std::expected<T, std::string>>;

using IdSet = std::set<std::string, std::less<>>;
using Outcome = std::expected<void, std::string>;

// The members of the application state the commands work on.
struct WorkspaceStores {
  app_state::AppStatePool db;
  util::Guarded<app_state::WorkspaceEntryMap>& workspaces;
  util::Guarded<app_state::ThreadRoutingStore>& thread_routes;
  util::Guarded<app_state::ThreadAccessStore>& thread_access;
  util::Guarded<app_state::ThreadListCacheStore>& thread_list_cache;
  util::Guarded<IdSet>& scans_running;
  util::Guarded<app_state::RiskControlPolicyStore>& risk_control_policies;
  util::Guarded<app_state::CodexAccountGatewayStore>& account_gateway;
  // The serialised update of a record; over `db`, `workspaces`,
  // `thread_routes` and `thread_access` above.
  WorkspaceRecordWriter& records;
};

// Neighbours of other areas. Each has a default for a program in which that
// area is not there (no Symphony threads, no terminals, no account gateway).
struct WorkspaceServices {
  // The child thread ids of all Symphony work units, or the store's error.
  std::function<std::expected<IdSet, std::string>()> symphony_child_thread_ids;
  // Ends the workspace's terminals; a detached one that cannot be closed
  // fails with its text.
  std::function<Task<>(std::string workspace_id)> close_workspace_terminals;
  // An RPC of the running account gateway: its result, or the error text.
  std::function<Task<boost::json::value>(std::string method, boost::json::object params)>
      account_gateway_rpc;
  // Pushes the risk-control store to the account gateway after a change.
  std::function<void(const app_state::RiskControlPolicyStore&)> sync_risk_control_policies;
};

struct RouteSelection {
  std::optional<std::string> profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> session_profile_id;
};

class Workspaces : public std::enable_shared_from_this<Workspaces> {
 public:
  // Where the live sessions are: asked on every use, so the sessions may be
  // set up after this object (none yet: "agent sessions are not available").
  using SessionsSource = std::function<std::shared_ptr<agent::AgentSessions>()>;

  Workspaces(asio::any_io_executor executor, asio::thread_pool& blocking, WorkspaceStores stores,
             SessionsSource sessions, bridge::EventEmitter& events,
             WorkspaceServices services = {});
  Workspaces(asio::any_io_executor executor, asio::thread_pool& blocking, WorkspaceStores stores,
             std::shared_ptr<agent::AgentSessions> sessions, bridge::EventEmitter& events,
             WorkspaceServices services = {})
      : Workspaces(std::move(executor), blocking, std::move(stores),
                   SessionsSource([sessions] { return sessions; }), events, std::move(services)) {}

  // --- the workspace list ---------------------------------------------------
  // Pinned first, oldest first, then by the lower-cased name.
  std::vector<WorkspaceInfo> list_workspaces() const;
  // Adds the folder (canonicalised) or, when a workspace already has it,
  // connects that one. A new workspace gets its first session and its
  // initial exact thread scan. Errors: "Workspace path is required.",
  // "Workspace path must be a folder.", and those of connecting and saving.
  Task<WorkspaceInfo> add_workspace(std::string path, std::optional<std::string> codex_bin,
                                    RouteSelection route);
  // Errors: "workspace 名称不能为空", "workspace not found", the write's text.
  Task<WorkspaceInfo> rename_workspace(std::string workspace_id, std::string name);
  Task<WorkspaceInfo> set_workspace_pinned(std::string workspace_id, bool pinned);
  // Ends the workspace's sessions and terminals and drops it from every
  // store and from the tables. Error: "workspace not found" and the texts of
  // the step that failed.
  Task<> remove_workspace(std::string workspace_id);
  // Hides a thread in the workspace.
  Task<> remove_workspace_thread(std::string workspace_id, std::string thread_id);
  std::vector<std::string> connected_profile_ids(std::string_view workspace_id) const;

  // --- sessions -------------------------------------------------------------
  Task<> connect_workspace(std::string workspace_id, RouteSelection route);
  // Restarts the route's session; with `cancel_thread_id` on the managed
  // account-gateway route, also cancels that thread's active upstream request.
  Task<> reconnect_workspace(std::string workspace_id, RouteSelection route,
                             std::optional<std::string> cancel_thread_id);
  Task<> disconnect_workspace(std::string workspace_id, RouteSelection route);
  // When the thread runs on the managed account-gateway route (its persisted
  // route when that agrees with `route`, else `route` itself), asks the
  // gateway to cancel the thread's requests started before
  // `started_before_ms`; on any other route nothing is done. Errors:
  // "codex_account_gateway_api_key_missing" and the gateway call's texts.
  Task<> cancel_upstream_thread_requests(std::string workspace_id, std::string thread_id,
                                         RouteSelection route, std::string source,
                                         std::uint64_t started_before_ms);

  // --- thread discovery and the thread-list cache ---------------------------
  Task<WorkspaceThreadScanStart> scan_workspace_subdirectory_threads(std::string workspace_id);
  Task<WorkspaceThreadScanStart> start_workspace_thread_scan(std::string workspace_id,
                                                             ScanScope scope);
  Task<app_state::ThreadListCacheStore> get_thread_list_cache();
  Task<app_state::ThreadListCacheStore> update_thread_list_cache(
      app_state::ThreadListCacheStore store);

  // --- after a turn or a thread start ---------------------------------------
  // Records the route a thread now runs with (routing store, the workspace's
  // profile preference, the route and tier columns). An unset `reasoning_effort`
  // or `service_tier` keeps what is known; a set one that holds nothing clears.
  Task<> persist_thread_runtime_preference(
      std::string workspace_id, std::string thread_id, agent::SessionRuntime runtime,
      std::optional<std::string> model, std::optional<std::optional<std::string>> reasoning_effort,
      std::optional<std::optional<std::string>> service_tier);

  // A copy of one entry, or "workspace not found".
  std::expected<app_state::WorkspaceEntry, std::string> find_workspace(
      std::string_view workspace_id) const;

  // Runs `work` on the blocking pool and resumes with its result.
  template <class Work>
  auto run_blocking(Work work) const -> asio::awaitable<std::invoke_result_t<Work&>>;
  const WorkspaceStores& stores() const { return stores_; }

 private:
  struct ScanJob;

  // The record's serialised update (WorkspaceRecordWriter::update) run on
  // the blocking pool.
  Task<app_state::WorkspaceEntry> update_and_persist(std::string workspace_id,
                                                     WorkspaceChange change);
  std::expected<void, std::string> remove_risk_control_policies(
      const std::function<bool(const app_state::RiskControlScopePolicy&)>& drop);
  Task<> close_sessions_of(const std::string& workspace_id);

  // Thread scans.
  Task<WorkspaceThreadScanStart> start_scan_with(app_state::WorkspaceEntry entry, ScanScope scope);
  asio::awaitable<void> run_scan_task(app_state::WorkspaceEntry entry, std::string job_id,
                                      std::string scan_key, ScanScope scope);
  Task<WorkspaceThreadScanEvent> run_workspace_thread_scan_job(
      const app_state::WorkspaceEntry& entry, const std::string& job_id, ScanScope scope);
  Task<> run_scan_pass(ScanJob& job);
  void emit_scan_event(WorkspaceThreadScanEvent event) const;
  Task<std::pair<agent::SessionPtr, bool>> acquire_thread_lookup_session(
      const app_state::WorkspaceEntry& entry);

  Task<app_state::ThreadListCacheStore> reconcile_thread_list_cache(
      app_state::ThreadListCacheStore store);

  asio::any_io_executor executor_;
  asio::thread_pool& blocking_;
  WorkspaceStores stores_;
  std::shared_ptr<agent::AgentSessions> sessions() const {
    return sessions_source_ ? sessions_source_() : nullptr;
  }

  SessionsSource sessions_source_;
  bridge::EventEmitter& events_;
  WorkspaceServices services_;
  // Serialises adds from the lookup of the folder to the insertion.
  std::shared_ptr<agent::AsyncMutex> add_lock_;
};

template <class Work>
auto Workspaces::run_blocking(Work work) const -> asio::awaitable<std::invoke_result_t<Work&>> {
  using Result = std::invoke_result_t<Work&>;
  // Not a coroutine itself, and no coroutine lambda: g++ 12 mishandles the
  // lifetime of temporaries and captures around those.
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(Result)>(
      [pool = &blocking_](auto handler, Work job) {
        asio::post(*pool, [handler = std::move(handler), job = std::move(job)]() mutable {
          Result result = job();
          auto executor = asio::get_associated_executor(handler);
          asio::dispatch(executor,
                         [handler = std::move(handler), result = std::move(result)]() mutable {
                           std::move(handler)(std::move(result));
                         });
        });
      },
      asio::use_awaitable, std::move(work));
}

}  // namespace zazava::workspaces
