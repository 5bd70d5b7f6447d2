#pragma once

// Writers of the workspace and thread tables: a workspace entry with its
// imported and hidden threads, single thread rows, one page of scanned
// threads, and the removal of a workspace row.
//
// A writer that touches several rows runs them in one transaction on one
// connection: a failure leaves the tables as they were before the call.
// Everything here blocks; callers run it on the blocking thread pool.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

// Writes the entry's workspaces row (scan times and created_at_ms as stored),
// a thread_index row per imported thread, and a workspace_threads row per
// imported and per hidden thread (hidden ones "removed"), each membership
// taking its route and access mode from `routes` and `access` by (workspace
// id, thread id), else the reusable route and the tier already stored. A
// thread the entry only pins or gives a profile (one a scan found, one
// started in this run) gets those two columns on its row (a new row:
// "active", "opened"); a row of such a thread whose pin or profile the entry
// no longer has gets them cleared.
// Errors: "Failed to upsert workspace `{id}`: ...", "Failed to upsert
// app-state thread index `{thread}`: ...", "Failed to upsert app-state
// workspace thread `{thread}` in workspace `{id}`: ...", the route readers'
// texts, and "Failed to start app-state workspace write: ..." / "Failed to
// commit app-state workspace write: ..." for the transaction itself.
std::expected<void, std::string> upsert_workspace_entry(
    const AppStatePool& pool, const WorkspaceEntry& entry,
    const std::vector<ThreadRoutingEntry>& routes, const std::vector<ThreadAccessEntry>& access);

// One thread_index row; a blank new name or preview keeps the stored one.
std::expected<void, std::string> upsert_thread_index_record(const AppStatePool& pool,
                                                            const ThreadIndexRecord& record);

// One workspace_threads row, every column from the record.
std::expected<void, std::string> upsert_workspace_thread_record(
    const AppStatePool& pool, const WorkspaceThreadRecord& record);

// One scanned page in one transaction: every index record, then every
// membership row. Errors: "Failed to start app-state thread batch: ...",
// "Failed to batch upsert app-state thread index `{thread}`: ...", "Failed to
// batch upsert app-state workspace thread `{thread}` in workspace `{id}`:
// ...", "Failed to commit app-state thread batch: ...". Nothing is written for
// an empty page.
std::expected<void, std::string> batch_upsert_scanned_threads(
    const AppStatePool& pool, const std::vector<ThreadIndexRecord>& threads,
    const std::vector<WorkspaceThreadRecord>& rows);

// Deletes the workspaces row (its membership, discovery and telemetry rows go
// with it; thread_index rows stay). An absent id succeeds. Error: "Failed to
// delete app-state workspace `{id}`: ...".
std::expected<void, std::string> delete_app_state_workspace(const AppStatePool& pool,
                                                            std::string_view workspace_id);

}  // namespace zazava::app_state
