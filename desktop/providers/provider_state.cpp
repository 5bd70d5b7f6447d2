#include "desktop/providers/provider_state.h"

namespace zazava::providers {

bool prune_stale_store_references(WorkspaceMap& workspaces, const IdSet& known_provider_ids) {
  bool changed = false;
  auto known = [&](const std::string& id) {
    return id == kDefaultProfileId || known_provider_ids.contains(id);
  };
  for (auto& [id, workspace] : workspaces) {
    if (workspace.default_profile_id && !known(*workspace.default_profile_id)) {
      workspace.default_profile_id.reset();
      changed = true;
    }
    changed |= std::erase_if(workspace.thread_profile_preferences, [&](const auto& preference) {
                 return !known(preference.profile_id);
               }) > 0;
  }
  return changed;
}

std::expected<void, std::string> persist_workspace(ProviderCommandServices& services,
                                                   const app_state::WorkspaceEntry& entry) {
  std::expected<void, std::string> result;
  services.with_routes([&](Routes& routes) {
    services.with_access(
        [&](AccessEntries& access) { result = services.write_workspace(entry, routes, access); });
  });
  return result;
}

std::expected<void, std::string> write_every_workspace(ProviderCommandServices& services) {
  WorkspaceMap workspaces;
  services.with_workspaces([&](WorkspaceMap& current) { workspaces = current; });
  Routes routes;
  services.with_routes([&](Routes& current) { routes = current; });
  AccessEntries access;
  services.with_access([&](AccessEntries& current) { access = current; });
  for (const auto& [id, workspace] : workspaces) {
    if (auto written = services.write_workspace(workspace, routes, access); !written)
      return written;
  }
  return {};
}

}  // namespace zazava::providers
