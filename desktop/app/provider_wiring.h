#pragma once
// The providers' side of the application state: the services the provider
// commands reach, the route preparation agent sessions start with, and the
// start-up repairs of the provider, supplier and routing stores.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/app/app_state.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/providers/provider_state.h"
#include "desktop/providers/session_route_preparation.h"

namespace zazava::app {

// The provider commands' view of `state` (which must outlive it).
std::shared_ptr<providers::ProviderCommandServices> provider_command_services(
    const std::shared_ptr<AppState>& state);

// Wires the provider, supplier, routing and profile commands.
void register_provider_state_commands(bridge::CommandRegistry& registry,
                                      const std::shared_ptr<AppState>& state,
                                      boost::asio::any_io_executor blocking);

// What AgentSessionServices::build_route runs: the route from the state's
// stores, prepared with the model catalog under the app data folder.
providers::SessionRoutePreparation session_route_preparation(const std::shared_ptr<AppState>& state,
                                                             boost::asio::any_io_executor blocking);

// AgentSessionServices::build_route over session_route_preparation.
std::function<boost::asio::awaitable<std::expected<agent::SessionRuntime, std::string>>(
    const app_state::WorkspaceEntry&, std::string, std::optional<std::string>,
    std::optional<std::string>)>
agent_build_route(const std::shared_ptr<AppState>& state, boost::asio::any_io_executor blocking);

}  // namespace zazava::app
