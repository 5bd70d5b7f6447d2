#pragma once
// The providers' side of the application state: the services the provider,
// supplier, routing and profile commands reach, and their wiring.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/app/app_state.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/providers/provider_state.h"

namespace zazava::app {

// The provider commands' view of `state` (which must outlive it).
std::shared_ptr<providers::ProviderCommandServices> provider_command_services(
    const std::shared_ptr<AppState>& state);

// Wires the provider, supplier, routing and profile commands.
void register_provider_state_commands(bridge::CommandRegistry& registry,
                                      const std::shared_ptr<AppState>& state,
                                      boost::asio::any_io_executor blocking);

}  // namespace zazava::app
