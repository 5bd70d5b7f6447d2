#pragma once
// The row writes of the thread code besides the sync upsert of
// workspace_table_writes.h. Every writer addresses a `thread_index` row by
// `thread_id`; each form keeps different columns of an existing row:
//
// - title upsert (a rename, or the agent's own title): a new row gets the
//   workspace root as `cwd` and now as its three times; an existing row
//   changes only `name` and `last_synced_at_ms`;
// - import merge (a data package): every column takes the new value (NULL
//   included) except the times, which keep the earliest creation and the
//   latest update, and a NULL `forked_from_id`, which keeps the stored one;
// - working-folder update and preview backfill touch existing rows only.
//
// And the membership of a thread the agent just started or resumed.
//
// Everything here blocks; run it on the blocking pool.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

// Trims the three texts; any empty one fails with "thread_id, fallback_cwd
// and name are required". Error "Failed to persist thread `{id}` name: {cause}".
std::expected<void, std::string> upsert_thread_name_row(const AppStatePool& pool,
                                                        std::string_view thread_id,
                                                        std::string_view fallback_cwd,
                                                        std::string_view name);

// Error "Failed to merge app-state thread index `{thread id}`: {cause}".
std::expected<void, std::string> merge_imported_thread_index_record(
    const AppStatePool& pool, const ThreadIndexRecord& record);

// Sets `cwd` and `last_synced_at_ms` of an existing row and raises its
// `updated_at_ms` to `updated_at_ms` when that is larger; false when the
// thread has no row.
std::expected<bool, std::string> confirm_thread_index_cwd(const AppStatePool& pool,
                                                          std::string_view thread_id,
                                                          std::string_view cwd,
                                                          std::uint64_t synced_at_ms,
                                                          std::uint64_t updated_at_ms);

// Fills the preview of an existing row whose preview is NULL or spaces only.
std::expected<bool, std::string> backfill_thread_index_preview(const AppStatePool& pool,
                                                               std::string_view thread_id,
                                                               std::string_view preview);

// One row, none when missing.
std::expected<std::optional<ThreadIndexRecord>, std::string> load_thread_index_record(
    const AppStatePool& pool, std::string_view thread_id);

// The membership of a thread just started or resumed: a missing row is
// inserted ("active", the given origin, unpinned, first added now); an
// existing row becomes "active" again and is marked opened now.
std::expected<void, std::string> record_workspace_thread_opened(const AppStatePool& pool,
                                                                std::string_view workspace_id,
                                                                std::string_view thread_id,
                                                                std::string_view origin,
                                                                std::uint64_t time_ms);

// The `access_mode` of the thread's membership row, created as
// "active"/"opened" when missing. The entry upsert writes the mode only for
// the workspace's imported and hidden threads; this keeps a thread's chosen
// mode across a restart for every other thread of the workspace too.
std::expected<void, std::string> set_workspace_thread_access_mode(const AppStatePool& pool,
                                                                  std::string_view workspace_id,
                                                                  std::string_view thread_id,
                                                                  std::string_view access_mode);

}  // namespace zazava::app_state
