#pragma once

// One read of the workspace and thread tables in full, plus the documents a
// data package carries. Blocks.

#include <expected>
#include <string>
#include <vector>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

// Workspaces oldest first (then by id); index rows newest first (then by
// thread id); membership rows by workspace id, newest first, then by thread
// id; the documents of `document_keys` that exist, in the keys' order (keys
// trimmed, blank ones skipped). Errors: "Failed to export app-state
// workspaces: ...", "... thread index: ...", "... workspace threads: ...",
// "Failed to export app-state document `{key}`: ...", "Failed to decode
// exported app-state document `{key}`: ...", "Failed to parse exported
// app-state document `{key}`: ...".
std::expected<AppStateSnapshot, std::string> export_app_state_snapshot(
    const AppStatePool& pool, const std::vector<std::string>& document_keys);

}  // namespace zazava::app_state
