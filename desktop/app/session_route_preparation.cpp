#include "desktop/app/session_route_preparation.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/providers/session_route_preparation.h"
#include "desktop/providers/session_route_resolution.h"
#include "desktop/zelm_client/runtime_profile.h"

namespace zazava::app {

namespace asio = boost::asio;

namespace {

// The sidecar's preparation of a route; a coroutine function, not a
// capturing coroutine lambda (g++ 12 destroys such captures twice).
asio::awaitable<std::expected<std::optional<providers::ManagedCatalogContext>, std::string>>
route_through_zelm(std::shared_ptr<AppState> state, agent::SessionRuntime& runtime) {
  auto rewrite = co_await zelm_client::prepare_zelm_runtime_profile(
      *state->zelm, runtime, state->provider_definitions.copy().providers,
      state->supplier_definitions.copy().suppliers);
  if (!rewrite) co_return std::unexpected(std::move(rewrite.error()));
  if (rewrite->zelm_managed && !rewrite->managed_catalog_context) {
    co_return std::unexpected(
        std::string("Zelm runtime profile rewrite did not return managed catalog context"));
  }
  co_return std::move(rewrite->managed_catalog_context);
}

}  // namespace

asio::awaitable<std::expected<agent::SessionRuntime, std::string>> prepare_session_route(
    std::shared_ptr<AppState> state, std::string profile_id, std::optional<std::string> supplier_id,
    std::optional<std::string> real_provider_override, asio::any_io_executor blocking,
    agent::RuntimeSteps steps) {
  providers::SessionRoutePreparation preparation;
  preparation.stores = [state] {
    return providers::RouteStores{state->settings.current().provider_profiles,
                                  state->provider_definitions.copy().providers,
                                  state->supplier_definitions.copy().suppliers};
  };
  preparation.catalog_dir = state->data_dir;
  preparation.blocking = std::move(blocking);
  if (state->zelm) {
    preparation.prepare_zelm_route = [state](agent::SessionRuntime& runtime,
                                             const std::optional<app_state::SupplierDefinition>&) {
      return route_through_zelm(state, runtime);
    };
  }
  co_return co_await providers::prepare_session_route(
      std::move(preparation), std::move(profile_id), std::move(supplier_id),
      std::move(real_provider_override), std::move(steps));
}

std::expected<std::string, std::string> resolve_session_route_key(
    const AppState& state, std::string_view profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override) {
  const providers::RouteStores stores{state.settings.current().provider_profiles,
                                      state.provider_definitions.copy().providers,
                                      state.supplier_definitions.copy().suppliers};
  auto runtime =
      providers::resolve_session_route(stores, profile_id, supplier_id, real_provider_override);
  if (!runtime) return std::unexpected(std::move(runtime.error()));
  return std::move(runtime->route_key);
}

}  // namespace zazava::app
