#include "desktop/providers/provider_state.h"

#include <algorithm>

namespace zazava::providers {

bool prune_stale_workspace_references(app_state::WorkspaceEntry& workspace,
                                      const IdSet& known_provider_ids) {
  auto known = [&](const std::string& id) {
    return id == kDefaultProfileId || known_provider_ids.contains(id);
  };
  bool changed = false;
  if (workspace.default_profile_id && !known(*workspace.default_profile_id)) {
    workspace.default_profile_id.reset();
    changed = true;
  }
  changed |= std::erase_if(workspace.thread_profile_preferences, [&](const auto& preference) {
               return !known(preference.profile_id);
             }) > 0;
  return changed;
}

bool prune_stale_store_references(WorkspaceMap& workspaces, const IdSet& known_provider_ids) {
  bool changed = false;
  for (auto& [id, workspace] : workspaces) {
    changed |= prune_stale_workspace_references(workspace, known_provider_ids);
  }
  return changed;
}

std::expected<void, std::string> write_every_workspace(ProviderCommandServices& services,
                                                       const workspaces::WorkspaceChange& change) {
  const workspaces::WorkspaceChange as_it_is =
      [](app_state::WorkspaceEntry&) -> std::expected<void, std::string> { return {}; };
  for (const auto& id : services.workspace_ids()) {
    auto written = services.update_workspace(id, change ? change : as_it_is);
    if (written) continue;
    // A workspace removed since the ids were taken has nothing to write.
    const auto remaining = services.workspace_ids();
    if (std::ranges::find(remaining, id) != remaining.end()) {
      return std::unexpected(std::move(written.error()));
    }
  }
  return {};
}

}  // namespace zazava::providers
