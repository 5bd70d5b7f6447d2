#include "desktop/app/provider_wiring.h"

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/providers/command_registration.h"
#include "desktop/zelm_client/runtime_profile.h"

namespace zazava::app {
namespace {

// The Zelm sidecar's preparation of a route (a Chat Completions supplier is
// reached through a sidecar target); a coroutine function, not a capturing
// coroutine lambda (g++ 12 destroys such captures twice).
boost::asio::awaitable<std::expected<std::optional<providers::ManagedCatalogContext>, std::string>>
prepare_zelm_route(std::shared_ptr<const zelm_client::ZelmHost> host, AppState* state,
                   agent::SessionRuntime& runtime) {
  const auto providers = state->provider_definitions.copy().providers;
  const auto suppliers = state->supplier_definitions.copy().suppliers;
  auto rewrite =
      co_await zelm_client::prepare_zelm_runtime_profile(*host, runtime, providers, suppliers);
  if (!rewrite) co_return std::unexpected(rewrite.error());
  co_return std::move(rewrite->managed_catalog_context);
}

}  // namespace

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
  services->with_workspaces = [s](const std::function<void(providers::WorkspaceMap&)>& f) {
    auto workspaces = s->workspace_entries.lock();
    f(*workspaces);
  };
  services->write_workspace = [s](const app_state::WorkspaceEntry& entry,
                                  const providers::Routes& routes,
                                  const providers::AccessEntries& access) {
    return upsert_workspace_and_thread_rows(s->app_state_db, entry,
                                            app_state::ThreadRoutingStore{routes},
                                            app_state::ThreadAccessStore{access});
  };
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

providers::SessionRoutePreparation session_route_preparation(
    const std::shared_ptr<AppState>& state, boost::asio::any_io_executor blocking) {
  providers::SessionRoutePreparation preparation;
  AppState* s = state.get();
  preparation.stores = [s] {
    providers::RouteStores stores;
    stores.launch_profiles = s->settings.current().provider_profiles;
    stores.providers = s->provider_definitions.copy().providers;
    stores.suppliers = s->supplier_definitions.copy().suppliers;
    return stores;
  };
  preparation.catalog_dir = state->data_dir;
  if (auto host = state->zelm) {
    preparation.prepare_zelm_route = [host, s](
                                         agent::SessionRuntime& runtime,
                                         const std::optional<app_state::SupplierDefinition>&) {
      return prepare_zelm_route(host, s, runtime);
    };
  }
  preparation.blocking = std::move(blocking);
  return preparation;
}

std::function<boost::asio::awaitable<std::expected<agent::SessionRuntime, std::string>>(
    const app_state::WorkspaceEntry&, std::string, std::optional<std::string>,
    std::optional<std::string>)>
agent_build_route(const std::shared_ptr<AppState>& state, boost::asio::any_io_executor blocking) {
  auto preparation = std::make_shared<const providers::SessionRoutePreparation>(
      session_route_preparation(state, std::move(blocking)));
  // A plain lambda that returns the coroutine, which takes its own copy of
  // the preparation.
  return [preparation](const app_state::WorkspaceEntry&, std::string profile_id,
                       std::optional<std::string> supplier_id,
                       std::optional<std::string> real_provider_override) {
    return providers::prepare_session_route(*preparation, std::move(profile_id),
                                            std::move(supplier_id),
                                            std::move(real_provider_override));
  };
}

}  // namespace zazava::app
