#include "desktop/providers/session_route_preparation.h"

#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/providers/catalog_injection.h"

namespace zazava::providers {

boost::asio::awaitable<std::expected<agent::SessionRuntime, std::string>> prepare_session_route(
    SessionRoutePreparation preparation, std::string profile_id,
    std::optional<std::string> supplier_id, std::optional<std::string> real_provider_override,
    agent::RuntimeSteps steps) {
  const RouteStores stores = preparation.stores();
  const std::optional<std::string_view> supplier_view =
      supplier_id ? std::optional<std::string_view>(*supplier_id) : std::nullopt;
  const bool managed = agent::is_managed_gateway_route(profile_id, supplier_view);
  std::expected<agent::SessionRuntime, std::string> runtime;
  // The gateway's own supplier, for the catalog when the stores have none.
  std::optional<app_state::SupplierDefinition> gateway_supplier;
  if (managed && preparation.prepare_managed_gateway) {
    auto ready = co_await preparation.prepare_managed_gateway();
    if (!ready) co_return std::unexpected(std::move(ready.error()));
    runtime = std::move(ready->runtime);
    gateway_supplier = std::move(ready->supplier);
  } else {
    runtime = resolve_session_route(stores, profile_id, supplier_id, real_provider_override);
  }
  if (!runtime) co_return std::unexpected(runtime.error());
  if (steps.after_resolution) steps.after_resolution(*runtime);

  std::optional<app_state::SupplierDefinition> supplier;
  if (runtime->supplier_id) {
    for (const auto& candidate : stores.suppliers) {
      if (candidate.id == *runtime->supplier_id) {
        supplier = candidate;
        break;
      }
    }
  }
  if (!supplier) supplier = std::move(gateway_supplier);
  std::optional<ManagedCatalogContext> context;
  // The account gateway's own route never goes through the sidecar.
  if (preparation.prepare_zelm_route && !managed) {
    auto prepared = co_await preparation.prepare_zelm_route(*runtime, supplier);
    if (!prepared) co_return std::unexpected(prepared.error());
    context = std::move(*prepared);
  }
  if (steps.before_catalog) steps.before_catalog(*runtime);
  if (auto injected = co_await inject_provider_model_catalog(
          preparation.catalog_dir, std::move(supplier), std::move(context), *runtime,
          preparation.blocking);
      !injected) {
    co_return std::unexpected(injected.error());
  }
  co_return std::move(*runtime);
}

}  // namespace zazava::providers
