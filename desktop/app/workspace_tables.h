#pragma once

// What start-up needs of the workspace and thread tables of app-state.sqlite.
// The tables' own code (workspaces and thread rows, routes, access modes)
// belongs to the app-state thread and workspace tables; until it lands these
// answer "not available" and start-up goes on with empty stores, as it does
// for any failed read.

#include <expected>
#include <string>
#include <string_view>

#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::app {

inline constexpr std::string_view kWorkspaceTablesUnavailable =
    "workspace tables are not available yet";

std::expected<WorkspaceMap, std::string> load_workspace_entries(
    const app_state::AppStatePool& pool);
std::expected<app_state::ThreadRoutingStore, std::string> load_thread_routing_store(
    const app_state::AppStatePool& pool);
std::expected<app_state::ThreadAccessStore, std::string> load_thread_access_store(
    const app_state::AppStatePool& pool);
std::expected<void, std::string> upsert_workspace_and_thread_rows(
    const app_state::AppStatePool& pool, const app_state::WorkspaceEntry& workspace,
    const app_state::ThreadRoutingStore& routes, const app_state::ThreadAccessStore& access);

// The display form of a path: without the Windows extended-length prefix
// ("\\?\UNC\" becomes "\\", "\\?\" goes); other paths unchanged.
std::string strip_verbatim_path_prefix(std::string_view path);

}  // namespace zazava::app
