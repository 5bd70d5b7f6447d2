#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

std::optional<app_state::WorkspaceEntry> find_workspace(ThreadAppState& state,
                                                        std::string_view workspace_id) {
  auto workspaces = state.workspaces.lock();
  auto found = workspaces->find(std::string(workspace_id));
  if (found == workspaces->end()) return std::nullopt;
  return found->second;
}

std::expected<std::string, std::string> workspace_root_path(ThreadAppState& state,
                                                            std::string_view workspace_id) {
  auto workspace = find_workspace(state, workspace_id);
  if (!workspace) return std::unexpected(std::string("workspace not found"));
  return workspace->path;
}

}  // namespace zazava::agent
