#pragma once

// The workspace session broker's commands on the command bridge: the
// detached-session diagnostics (at once, or through events), the end of the
// broker or of one detached session, and the reap of sessions no chat tab
// refers to.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/agent/session/detached_broker_commands.h"
#include "desktop/app/app_state.h"
#include "desktop/bridge/command_registry.h"

namespace zazava::app {

// What the commands need of the application state.
agent::DetachedBrokerCommandContext detached_broker_command_context(
    const std::shared_ptr<AppState>& state);

void register_workspace_broker_commands(bridge::CommandRegistry& registry,
                                        std::shared_ptr<AppState> state,
                                        boost::asio::any_io_executor executor);

}  // namespace zazava::app
