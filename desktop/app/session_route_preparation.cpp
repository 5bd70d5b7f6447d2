#include "desktop/app/session_route_preparation.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/providers/catalog_injection.h"
#include "desktop/providers/session_route_resolution.h"
#include "desktop/zelm_client/runtime_profile.h"

namespace zazava::app {

namespace asio = boost::asio;

namespace {

std::optional<std::string_view> view(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

}  // namespace

asio::awaitable<std::expected<agent::SessionRuntime, std::string>> prepare_session_route(
    std::shared_ptr<AppState> state, std::string profile_id, std::optional<std::string> supplier_id,
    std::optional<std::string> real_provider_override, asio::any_io_executor blocking) {
  providers::RouteStores stores{state->settings.current().provider_profiles,
                                state->provider_definitions.copy().providers,
                                state->supplier_definitions.copy().suppliers};
  auto runtime =
      providers::resolve_session_route(stores, profile_id, supplier_id, real_provider_override);
  if (!runtime) co_return std::unexpected(std::move(runtime.error()));

  std::optional<providers::ManagedCatalogContext> context;
  // The account gateway's own route never goes through Zelm.
  if (!agent::is_managed_gateway_route(profile_id, view(supplier_id)) && state->zelm) {
    auto rewrite = co_await zelm_client::prepare_zelm_runtime_profile(
        *state->zelm, *runtime, stores.providers, stores.suppliers);
    if (!rewrite) co_return std::unexpected(std::move(rewrite.error()));
    if (rewrite->zelm_managed && !rewrite->managed_catalog_context) {
      co_return std::unexpected(
          std::string("Zelm runtime profile rewrite did not return managed catalog context"));
    }
    context = std::move(rewrite->managed_catalog_context);
  }

  std::optional<app_state::SupplierDefinition> supplier;
  for (const auto& candidate : stores.suppliers) {
    if (runtime->supplier_id && candidate.id == *runtime->supplier_id) {
      supplier = candidate;
      break;
    }
  }
  auto injected = co_await providers::inject_provider_model_catalog(
      state->data_dir, std::move(supplier), std::move(context), *runtime, std::move(blocking));
  if (!injected) co_return std::unexpected(std::move(injected.error()));
  co_return std::move(*runtime);
}

}  // namespace zazava::app
