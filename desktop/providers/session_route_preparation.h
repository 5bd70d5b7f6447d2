#pragma once
// The runtime an agent session starts with: the route resolved from the
// stores, the Zelm sidecar's preparation where it applies, and the model
// catalog injected. AgentSessionServices::build_route runs this.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/providers/catalog_models.h"
#include "desktop/providers/session_route_resolution.h"

namespace zazava::providers {

// Routes a session through the Zelm sidecar when its supplier needs it
// (a Chat Completions supplier): rewrites the runtime to reach the sidecar
// and hands back what the catalog injection needs of the supplier's models.
// None for a route that does not go through the sidecar.
using ZelmRoutePreparation = std::function<boost::asio::awaitable<
    std::expected<std::optional<ManagedCatalogContext>, std::string>>(
    agent::SessionRuntime& runtime, const std::optional<app_state::SupplierDefinition>& supplier)>;

// The managed account gateway made ready for a session (the outside service
// started, its key found, its model routing checked): the gateway's route
// and the supplier it assembled from the running gateway.
struct ManagedGatewayRoute {
  agent::SessionRuntime runtime;
  app_state::SupplierDefinition supplier;
};
using ManagedGatewayReadiness =
    std::function<boost::asio::awaitable<std::expected<ManagedGatewayRoute, std::string>>()>;

struct SessionRoutePreparation {
  // Copies of the launch profiles, providers and suppliers.
  std::function<RouteStores()> stores;
  // The folder under which the catalog files are kept.
  std::filesystem::path catalog_dir;
  boost::asio::any_io_executor blocking;
  // Empty until the Zelm runtime profiles are wired.
  ZelmRoutePreparation prepare_zelm_route;
  // The managed route's readiness; while empty, the managed supplier of the
  // supplier store gives the route.
  ManagedGatewayReadiness prepare_managed_gateway;
};

boost::asio::awaitable<std::expected<agent::SessionRuntime, std::string>> prepare_session_route(
    SessionRoutePreparation preparation, std::string profile_id,
    std::optional<std::string> supplier_id, std::optional<std::string> real_provider_override,
    agent::RuntimeSteps steps = {});

}  // namespace zazava::providers
