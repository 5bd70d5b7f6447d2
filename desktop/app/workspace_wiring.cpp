#include "desktop/app/workspace_wiring.h"

#include "desktop/symphony/symphony_roots.h"

namespace zazava::app {

workspaces::WorkspaceStores workspace_stores(AppState& state) {
  return {state.app_state_db,          state.workspace_entries, state.thread_routes,
          state.thread_access,         state.thread_list,       state.workspace_scans_running,
          state.risk_control_policies, state.account_gateway,   state.workspace_records};
}

workspaces::WorkspaceServices workspace_services(AppState& state) {
  workspaces::WorkspaceServices services;
  // Threads that work for a Symphony work unit belong to their unit, not to
  // the workspace's thread lists.
  services.symphony_child_thread_ids = [&state]() -> std::expected<workspaces::IdSet, std::string> {
    auto store = symphony::load_symphony_store(state.symphony_db);
    if (!store) return std::unexpected(std::move(store.error()));
    return store->work_unit_thread_ids();
  };
  return services;
}

std::shared_ptr<workspaces::Workspaces> make_workspaces(AppState& state,
                                                        boost::asio::any_io_executor executor,
                                                        boost::asio::thread_pool& blocking,
                                                        bridge::EventEmitter& events) {
  return std::make_shared<workspaces::Workspaces>(std::move(executor), blocking,
                                                  workspace_stores(state), state.workspace_sessions,
                                                  events, workspace_services(state));
}

}  // namespace zazava::app
