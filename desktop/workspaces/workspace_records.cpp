#include "desktop/workspaces/workspace_records.h"

namespace zazava::workspaces {

WorkspaceInfo workspace_info_from_entry(const app_state::WorkspaceEntry& entry,
                                        std::vector<std::string> connected_profile_ids) {
  WorkspaceInfo info;
  info.id = entry.id;
  info.name = entry.name;
  info.path = entry.path;
  info.created_at = entry.created_at;
  info.pinned = entry.pinned;
  info.internal = entry.id.starts_with(kInternalWorkspacePrefix);
  info.connected = !connected_profile_ids.empty();
  info.codex_bin = entry.codex_bin;
  info.default_profile_id = entry.default_profile_id;
  info.connected_profile_ids = std::move(connected_profile_ids);
  info.pinned_thread_ids = entry.pinned_thread_ids;
  return info;
}

std::string_view scan_scope_text(ScanScope scope) {
  return scope == ScanScope::exact ? "exact" : "subtree";
}

}  // namespace zazava::workspaces
