#pragma once

// What start-up needs of the workspace and thread tables of app-state.sqlite:
// the loads of the workspaces, thread routes and access modes, and the write
// of one workspace with its threads (the tables' own code is in app_state_db).

#include <expected>
#include <string>
#include <string_view>

#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_paths.h"

namespace zazava::app {

std::expected<WorkspaceMap, std::string> load_workspace_entries(
    const app_state::AppStatePool& pool);
std::expected<app_state::ThreadRoutingStore, std::string> load_thread_routing_store(
    const app_state::AppStatePool& pool);
std::expected<app_state::ThreadAccessStore, std::string> load_thread_access_store(
    const app_state::AppStatePool& pool);
std::expected<void, std::string> upsert_workspace_and_thread_rows(
    const app_state::AppStatePool& pool, const app_state::WorkspaceEntry& workspace,
    const app_state::ThreadRoutingStore& routes, const app_state::ThreadAccessStore& access);

using app_state::strip_verbatim_path_prefix;

}  // namespace zazava::app
