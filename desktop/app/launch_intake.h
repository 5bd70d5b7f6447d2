#pragma once

// What a later launch hands the running program besides its deep links: the
// folders named with "--zazava-open-workspace". They wait in the state's
// queue, the windows hear "zazava://workspace-open-requested", and the front
// end takes the queue with take_pending_workspace_open_paths.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/bridge/command_registry.h"

namespace zazava::app {

struct AppState;

inline constexpr std::string_view kWorkspaceOpenRequestedEvent =
    "zazava://workspace-open-requested";

// Appends `paths` (already cleaned) to the queue and announces them with
// their list as {"paths": [...]}. Nothing happens for an empty list.
void queue_workspace_open_paths(AppState& state, std::vector<std::string> paths);

// take_pending_workspace_open_paths: the queued folders, oldest first; the
// queue is empty afterwards.
void register_launch_intake_commands(bridge::CommandRegistry& registry,
                                     std::shared_ptr<AppState> state);

}  // namespace zazava::app
