#pragma once

// The read side of the workspace and thread tables: the start-up loads of the
// workspaces, thread routes and access modes, and the listings of one
// workspace's threads.
//
// A row that cannot be read (a value of the wrong type, written by another
// tool) is left in the table, skipped and logged with the reason; the rest
// of the read goes on. Everything here blocks.

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

using WorkspaceEntryMap = std::map<std::string, WorkspaceEntry>;

// Every workspace with its four thread lists rebuilt from the membership rows
// (removed rows as hidden ids, others as imported threads; pins and profile
// preferences of any state), each list most recently written row first.
// Errors: "Failed to load app-state workspaces: ...", "Failed to load
// app-state workspace thread rows: ...".
std::expected<WorkspaceEntryMap, std::string> load_app_state_workspaces(const AppStatePool& pool);

// Rows with an access mode. Error: "Failed to load app-state thread access
// store: ...".
std::expected<std::vector<ThreadAccessEntry>, std::string> load_thread_access_store(
    const AppStatePool& pool);

// Rows with both a route provider and a route supplier. Error: "Failed to
// load app-state thread routing store: ...".
std::expected<std::vector<ThreadRoutingEntry>, std::string> load_thread_routing_store(
    const AppStatePool& pool);

// One workspace's membership rows (trimmed id), pinned first, then most
// recently written, then by thread id. Error: "Failed to load app-state
// workspace threads for `{id}`: ..." (id as passed).
std::expected<std::vector<WorkspaceThreadRecord>, std::string> list_workspace_thread_records(
    const AppStatePool& pool, std::string_view workspace_id);

// The same rows joined with their index rows. Error: "Failed to load
// app-state workspace thread views for `{id}`: ...".
std::expected<std::vector<WorkspaceThreadView>, std::string> list_workspace_thread_views(
    const AppStatePool& pool, std::string_view workspace_id);

// The ids of the workspace's "removed" rows (trimmed id). Error: "Failed to
// load removed workspace threads for `{id}`: ...".
std::expected<std::vector<std::string>, std::string> list_removed_workspace_thread_ids(
    const AppStatePool& pool, std::string_view workspace_id);

// Up to `limit` "active" views in the order of list_workspace_thread_views.
// Error: "Failed to load app-state workspace thread cache views for `{id}`:
// ...".
std::expected<std::vector<WorkspaceThreadView>, std::string> list_active_workspace_thread_views(
    const AppStatePool& pool, std::string_view workspace_id, std::size_t limit);

}  // namespace zazava::app_state
