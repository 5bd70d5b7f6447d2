#pragma once

// The agent's part of the desktop run: the road of agent messages to the chat
// windows (with the active-turn set following the agent's turn events), the
// live sessions, the thread and turn service, and their commands. Everything
// is kept in the application state, so that other areas (phones, the IM
// bridge, the capacity retry) reach the same sessions and turn road.

#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/app/app_state.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::app {

// The road of agent messages and the live sessions: fills
// `app_server_events`, `agent_events` and `workspace_sessions` of the state.
// The state's turn telemetry recorder, when made before, sees every message.
// `runtime` runs the sessions; `blocking` their SQLite and file work. Call
// once, before anything that holds the sessions is made.
void wire_agent_sessions(const std::shared_ptr<AppState>& state,
                         boost::asio::any_io_executor runtime,
                         boost::asio::any_io_executor blocking);

// The thread and turn service (`conversations` of the state) over the
// sessions and the workspaces, and its commands; accepted turn starts go to
// the turn telemetry recorder when the state has one. Call once, after
// wire_agent_sessions, before the command bridge serves.
void wire_conversations(bridge::CommandRegistry& registry, const std::shared_ptr<AppState>& state,
                        std::shared_ptr<workspaces::Workspaces> workspace_service,
                        boost::asio::any_io_executor runtime,
                        boost::asio::any_io_executor blocking);

}  // namespace zazava::app
