#include "desktop/app/workspace_wiring.h"

namespace zazava::app {

workspaces::WorkspaceStores workspace_stores(AppState& state) {
  return {state.app_state_db,          state.workspace_entries, state.thread_routes,
          state.thread_access,         state.thread_list,       state.workspace_scans_running,
          state.risk_control_policies, state.account_gateway};
}

std::shared_ptr<workspaces::Workspaces> make_workspaces(AppState& state,
                                                        boost::asio::any_io_executor executor,
                                                        boost::asio::thread_pool& blocking,
                                                        bridge::EventEmitter& events) {
  return std::make_shared<workspaces::Workspaces>(
      std::move(executor), blocking, workspace_stores(state), state.workspace_sessions, events);
}

}  // namespace zazava::app
