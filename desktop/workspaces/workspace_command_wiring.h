#pragma once

// Wires the workspace commands into the command bridge. `chosen_save_folders`
// is the record the dialog commands keep of the folders the user picked; an
// image may be saved there or inside a workspace.

#include <memory>

#include "desktop/bridge/command_registry.h"
#include "desktop/workspaces/generated_image_artifacts.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {

void register_workspace_commands(bridge::CommandRegistry& registry,
                                 std::shared_ptr<Workspaces> workspaces,
                                 std::shared_ptr<ChosenSaveFolders> chosen_save_folders);

}  // namespace zazava::workspaces
