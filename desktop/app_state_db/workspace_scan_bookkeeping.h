#pragma once

// The table side of a workspace thread scan: whether the first exact scan
// has completed, the discovery rows an exact scan replaces, and the scan
// times. Each statement binds the workspace id trimmed; messages show it as
// passed unless said otherwise. Everything here blocks.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

// None when the row is missing or the time unset. Error: "Failed to read
// app-state exact scan status for workspace `{id}`: ...".
std::expected<std::optional<std::int64_t>, std::string> read_initial_exact_scan_completed_at(
    const AppStatePool& pool, std::string_view workspace_id);

// Replaces the workspace's discovery rows with `rows`, in one transaction.
// Errors: "workspace_id is required for discovery replacement", "Failed to
// start discovery transaction: ...", "Failed to clear app-state workspace
// discovery for `{trimmed id}`: ...", "Failed to insert app-state discovery
// row `{thread}` for workspace `{row's workspace}`: ...", "Failed to commit
// discovery replacement: ...".
std::expected<void, std::string> replace_workspace_thread_discovery(
    const AppStatePool& pool, std::string_view workspace_id,
    const std::vector<WorkspaceThreadDiscoveryRecord>& rows);

// The first completion time stays once set. Error: "Failed to mark app-state
// exact scan completion for workspace `{id}`: ...".
std::expected<void, std::string> mark_workspace_exact_scan_completed(const AppStatePool& pool,
                                                                     std::string_view workspace_id,
                                                                     std::int64_t now);

// Error: "Failed to mark app-state subtree scan completion for workspace
// `{id}`: ...".
std::expected<void, std::string> mark_workspace_subtree_scan_completed(
    const AppStatePool& pool, std::string_view workspace_id, std::int64_t now);

}  // namespace zazava::app_state
