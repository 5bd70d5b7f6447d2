#include "desktop/app/app_state.h"

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/agent/turns/conversation_service.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::app {

AppState::AppState(app_state::AppStatePool app_state_db_pool, symphony::SymphonyPool symphony_pool,
                   settings::AppSettings initial_settings)
    : settings(std::move(initial_settings)),
      zelm_state(std::make_shared<zelm_client::ZelmStoreState>()),
      zelm_supervisor(zelm_client::new_zelm_runtime_state()),
      account_gateway_runtime(std::make_shared<Guarded<AccountGatewaySupervisionState>>(
          initial_account_gateway_status())),
      mobile_gateway_runtime(
          std::make_shared<Guarded<MobileGatewayStatus>>(initial_mobile_gateway_status())),
      dynamic_island(std::make_shared<Guarded<DynamicIslandState>>()),
      floating_island_ipc(
          std::make_shared<Guarded<IslandLinkStatus>>(initial_island_link_status())),
      app_state_db(app_state_db_pool),
      symphony_db(std::move(symphony_pool)),
      turn_telemetry_db(std::move(app_state_db_pool)),
      workspace_records(app_state_db, workspace_entries, thread_routes, thread_access),
      app_server_event_journal(std::make_shared<bridge::AppServerEventJournal>()),
      window_events(std::make_shared<WindowEventRelay>()) {}

AppState::~AppState() {
  // Teardown in table order: live sessions first, the event channels last.
  conversations.reset();
  workspace_service.reset();
  workspace_sessions.reset();
  turn_telemetry.reset();
  zelm_supervisor.reset();
  account_gateway_runtime.reset();
  mobile_gateway_runtime.reset();
  dynamic_island.reset();
  floating_island_ipc.reset();
  agent_events.reset();
  app_server_events.reset();
  app_server_event_journal.reset();
  window_events.reset();
}

std::shared_ptr<OperationLock> AppState::keyed_lock(const std::string& key) {
  auto locks = keyed_locks.lock();
  if (auto existing = (*locks)[key].lock()) return existing;
  auto created = std::make_shared<OperationLock>();
  (*locks)[key] = created;
  // Entries whose last holder went away are dropped on the way.
  std::erase_if(*locks, [](const auto& entry) { return entry.second.expired(); });
  (*locks)[key] = created;
  return created;
}

}  // namespace zazava::app
