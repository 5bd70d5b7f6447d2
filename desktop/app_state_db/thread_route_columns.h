#pragma once

// The route a thread last ran with in a workspace: the six route columns and
// the service-tier column of its workspace_threads row, read and written for
// one (workspace, thread) pair. Both ids are trimmed before they reach SQL;
// a writer creates a missing row as "active", "opened", unpinned, first added
// now, and otherwise touches only its own columns and updated_at_ms.
//
// Everything here blocks; callers run it on the blocking thread pool.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace SQLite {
class Database;
}

namespace zazava::app_state {

// Absent when the pair has no row. Values come back as stored.
// Error: "Failed to load app-state workspace thread runtime route `{thread}`
// in workspace `{workspace}`: ..." (ids as passed).
std::expected<std::optional<PersistedThreadRoute>, std::string> load_workspace_thread_runtime_route(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id);

// Absent when the pair has no row or the column is NULL; not normalised.
// Error: "Failed to load app-state workspace thread service tier `{thread}` in
// workspace `{workspace}`: ...".
std::expected<std::optional<std::string>, std::string> load_workspace_thread_service_tier(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id);

struct ThreadRuntimeRouteColumns {
  std::optional<std::string> provider_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> session_profile_id;
  std::optional<std::string> model_id;
  std::optional<std::string> reasoning_effort;
  std::optional<std::string> real_provider_override;
};

// Writes all six columns (trimmed, blank as NULL). Errors: "workspace_id and
// thread_id are required"; "provider_id is required when persisting thread
// runtime preferences" (a model or an effort without a provider); "Failed to
// set app-state workspace thread runtime route `{thread}` in workspace
// `{workspace}`: ..." (trimmed ids).
std::expected<void, std::string> set_workspace_thread_runtime_route(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id,
    const ThreadRuntimeRouteColumns& route);

// Writes the tier as passed (NULL when absent). Errors: "workspace_id and
// thread_id are required"; "Failed to set app-state workspace thread service
// tier `{thread}` in workspace `{workspace}`: ...".
std::expected<void, std::string> set_workspace_thread_service_tier(
    const AppStatePool& pool, std::string_view workspace_id, std::string_view thread_id,
    const std::optional<std::string>& service_tier);

namespace detail {
// The two readers on a connection the caller holds (inside its transaction).
std::expected<std::optional<PersistedThreadRoute>, std::string> load_runtime_route_on(
    SQLite::Database& database, std::string_view workspace_id, std::string_view thread_id);
std::expected<std::optional<std::string>, std::string> load_service_tier_on(
    SQLite::Database& database, std::string_view workspace_id, std::string_view thread_id);
}  // namespace detail

}  // namespace zazava::app_state
