#include "desktop/app/provider_wiring.h"

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/providers/command_registration.h"

namespace zazava::app {

std::shared_ptr<providers::ProviderCommandServices> provider_command_services(
    const std::shared_ptr<AppState>& state) {
  auto services =
      std::make_shared<providers::ProviderCommandServices>(state->settings, state->app_state_db);
  AppState* s = state.get();
  services->providers = [s] { return s->provider_definitions.copy(); };
  services->set_providers = [s](app_state::ProviderStore v) {
    s->provider_definitions.replace(std::move(v));
  };
  services->suppliers = [s] { return s->supplier_definitions.copy(); };
  services->set_suppliers = [s](app_state::SupplierStore v) {
    s->supplier_definitions.replace(std::move(v));
  };
  services->with_routes = [s](const std::function<void(providers::Routes&)>& f) {
    auto routes = s->thread_routes.lock();
    f(routes->routes);
  };
  services->with_access = [s](const std::function<void(providers::AccessEntries&)>& f) {
    auto access = s->thread_access.lock();
    f(access->entries);
  };
  services->update_workspace = [s](std::string_view workspace_id,
                                   const workspaces::WorkspaceChange& change) {
    return s->workspace_records.update(workspace_id, change);
  };
  services->workspace_ids = [s] { return s->workspace_records.workspace_ids(); };
  services->set_thread_service_tier = [s](std::string_view workspace_id, std::string_view thread_id,
                                          const std::optional<std::string>& tier) {
    return app_state::set_workspace_thread_service_tier(s->app_state_db, workspace_id, thread_id,
                                                        tier);
  };
  services->connected_profile_ids = [s](std::string_view workspace_id) {
    std::vector<std::string> ids;
    if (!s->workspace_sessions) return ids;
    for (const auto& [key, session] : s->workspace_sessions->registry().snapshot()) {
      if (session && session->workspace_id() == workspace_id) ids.push_back(session->profile_id());
    }
    return ids;
  };
  return services;
}

void register_provider_state_commands(bridge::CommandRegistry& registry,
                                      const std::shared_ptr<AppState>& state,
                                      boost::asio::any_io_executor blocking) {
  providers::register_provider_commands(registry, provider_command_services(state),
                                        std::move(blocking));
}

}  // namespace zazava::app
