#pragma once

// The row shapes of the workspace and thread tables and the records they
// become, read by column name; and the binding of records into statements.
// Internal to this library: the queries and writers use them.

#include <cstdint>
#include <optional>
#include <string>

#include <SQLiteCpp/Statement.h>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state::detail {

// The SELECT lists of the shapes, each column under the name its reader uses.
inline constexpr std::string_view kWorkspaceRowColumns =
    "id, name, root_path, normalized_root_path, pinned, codex_bin, default_profile_id, "
    "initial_exact_scan_completed_at_ms, last_exact_scan_at_ms, last_subtree_scan_at_ms, "
    "created_at_ms, updated_at_ms";
inline constexpr std::string_view kThreadIndexColumns =
    "thread_id, cwd, rollout_path, name, preview, model_provider, created_at_ms, updated_at_ms, "
    "archived_at_ms, forked_from_id, last_synced_at_ms";
inline constexpr std::string_view kWorkspaceThreadColumns =
    "workspace_id, thread_id, state, origin, pinned, preferred_profile_id, route_provider_id, "
    "route_supplier_id, route_session_profile_id, route_model_id, route_reasoning_effort, "
    "route_service_tier, real_provider_override, access_mode, first_added_at_ms, "
    "last_opened_at_ms, last_scanned_at_ms, state_changed_at_ms, updated_at_ms";
// The view: membership columns of `wt`, then the thread's index columns of `ti`.
inline constexpr std::string_view kWorkspaceThreadViewColumns =
    "wt.workspace_id, wt.thread_id, wt.state, wt.origin, wt.pinned, wt.preferred_profile_id, "
    "wt.route_provider_id, wt.route_supplier_id, wt.route_session_profile_id, "
    "wt.route_model_id, wt.route_reasoning_effort, wt.route_service_tier, "
    "wt.real_provider_override, wt.access_mode, wt.first_added_at_ms, wt.last_opened_at_ms, "
    "wt.last_scanned_at_ms, wt.state_changed_at_ms, wt.updated_at_ms AS membership_updated_at_ms, "
    "ti.cwd AS cwd, ti.rollout_path AS rollout_path, ti.name AS name, ti.preview AS preview, "
    "ti.model_provider AS model_provider, ti.created_at_ms AS created_at_ms, "
    "ti.updated_at_ms AS thread_updated_at_ms, ti.archived_at_ms AS archived_at_ms, "
    "ti.forked_from_id AS forked_from_id";

AppWorkspaceRecord app_workspace_record_from_row(SQLite::Statement& row);
WorkspaceEntry workspace_entry_from_row(SQLite::Statement& row);
ThreadIndexRecord thread_index_record_from_row(SQLite::Statement& row);
WorkspaceThreadRecord workspace_thread_record_from_row(SQLite::Statement& row);
WorkspaceThreadView workspace_thread_view_from_row(SQLite::Statement& row);
ThreadRoutingEntry thread_routing_entry_from_row(SQLite::Statement& row);
ThreadAccessEntry thread_access_entry_from_row(SQLite::Statement& row);

// Record times as the tables store them (64-bit signed; larger values clamp).
std::int64_t to_sql_time(std::uint64_t value);
// Binds the eleven columns of a `thread_index` row, in kThreadIndexColumns order.
void bind_thread_index_record(SQLite::Statement& statement, const ThreadIndexRecord& record);

// Binds text or NULL.
void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::string>& value);
void bind_optional(SQLite::Statement& statement, int index,
                   const std::optional<std::uint64_t>& value);

}  // namespace zazava::app_state::detail
