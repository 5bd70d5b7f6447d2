#pragma once
// Wires the provider, supplier, routing and profile commands into the
// command bridge; every body runs on `blocking`.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/bridge/command_registry.h"
#include "desktop/providers/provider_state.h"

namespace zazava::providers {

void register_provider_commands(bridge::CommandRegistry& registry,
                                std::shared_ptr<ProviderCommandServices> services,
                                boost::asio::any_io_executor blocking);

}  // namespace zazava::providers
