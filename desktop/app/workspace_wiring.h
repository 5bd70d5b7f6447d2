#pragma once

// The workspace commands over the application state: the members they work
// on, and the Workspaces object the command bridge wires (see
// workspaces::register_workspace_commands).

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include "desktop/app/app_state.h"
#include "desktop/bridge/event_emitter.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::app {

workspaces::WorkspaceStores workspace_stores(AppState& state);
// The neighbours the workspaces reach in `state` (the Symphony store).
workspaces::WorkspaceServices workspace_services(AppState& state);

// `state` must outlive the result. The sessions are `state.workspace_sessions`,
// read at each use (null until the agent sessions are set up).
std::shared_ptr<workspaces::Workspaces> make_workspaces(AppState& state,
                                                        boost::asio::any_io_executor executor,
                                                        boost::asio::thread_pool& blocking,
                                                        bridge::EventEmitter& events);

}  // namespace zazava::app
