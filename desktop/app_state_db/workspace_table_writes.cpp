#include "desktop/app_state_db/workspace_table_writes.h"

#include <algorithm>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/app_state_db/workspace_table_rows.h"

namespace zazava::app_state {
namespace {

using detail::bind_optional;
using detail::bind_thread_index_record;
using detail::in_transaction;
using detail::to_sql_time;

constexpr const char* kUpsertThreadIndex =
    "INSERT INTO thread_index (thread_id, cwd, rollout_path, name, preview, model_provider, "
    "created_at_ms, updated_at_ms, archived_at_ms, forked_from_id, last_synced_at_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (thread_id) DO UPDATE SET "
    "cwd = excluded.cwd, rollout_path = excluded.rollout_path, "
    "name = COALESCE(NULLIF(TRIM(excluded.name), ''), thread_index.name), "
    "preview = COALESCE(NULLIF(TRIM(excluded.preview), ''), thread_index.preview), "
    "model_provider = excluded.model_provider, created_at_ms = excluded.created_at_ms, "
    "updated_at_ms = excluded.updated_at_ms, archived_at_ms = excluded.archived_at_ms, "
    "forked_from_id = excluded.forked_from_id, last_synced_at_ms = excluded.last_synced_at_ms";

constexpr const char* kUpsertWorkspaceThread =
    "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
    "preferred_profile_id, route_provider_id, route_supplier_id, route_session_profile_id, "
    "route_model_id, route_reasoning_effort, route_service_tier, real_provider_override, "
    "access_mode, first_added_at_ms, last_opened_at_ms, last_scanned_at_ms, "
    "state_changed_at_ms, updated_at_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (workspace_id, thread_id) DO UPDATE SET "
    "state = excluded.state, origin = excluded.origin, pinned = excluded.pinned, "
    "preferred_profile_id = excluded.preferred_profile_id, "
    "route_provider_id = excluded.route_provider_id, "
    "route_supplier_id = excluded.route_supplier_id, "
    "route_session_profile_id = excluded.route_session_profile_id, "
    "route_model_id = excluded.route_model_id, "
    "route_reasoning_effort = excluded.route_reasoning_effort, "
    "route_service_tier = excluded.route_service_tier, "
    "real_provider_override = excluded.real_provider_override, "
    "access_mode = excluded.access_mode, first_added_at_ms = excluded.first_added_at_ms, "
    "last_opened_at_ms = excluded.last_opened_at_ms, "
    "last_scanned_at_ms = excluded.last_scanned_at_ms, "
    "state_changed_at_ms = excluded.state_changed_at_ms, updated_at_ms = excluded.updated_at_ms";

constexpr const char* kUpsertWorkspace =
    "INSERT INTO workspaces (id, name, root_path, normalized_root_path, pinned, codex_bin, "
    "default_profile_id, initial_exact_scan_completed_at_ms, last_exact_scan_at_ms, "
    "last_subtree_scan_at_ms, created_at_ms, updated_at_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, NULL, ?, ?) "
    "ON CONFLICT (id) DO UPDATE SET "
    "name = excluded.name, root_path = excluded.root_path, "
    "normalized_root_path = excluded.normalized_root_path, pinned = excluded.pinned, "
    "codex_bin = excluded.codex_bin, default_profile_id = excluded.default_profile_id, "
    "initial_exact_scan_completed_at_ms = COALESCE(excluded.initial_exact_scan_completed_at_ms, "
    "workspaces.initial_exact_scan_completed_at_ms), "
    "last_exact_scan_at_ms = COALESCE(excluded.last_exact_scan_at_ms, "
    "workspaces.last_exact_scan_at_ms), "
    "last_subtree_scan_at_ms = COALESCE(excluded.last_subtree_scan_at_ms, "
    "workspaces.last_subtree_scan_at_ms), "
    "updated_at_ms = excluded.updated_at_ms";

// The two columns of a thread that the record holds without holding the
// thread itself (pinned, or given a profile, while only a scan or this run
// knows it): a new row joins as opened; an existing row changes only these
// two columns, and only when they differ.
constexpr const char* kUpsertThreadPreferences =
    "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
    "preferred_profile_id, first_added_at_ms, state_changed_at_ms, updated_at_ms) "
    "VALUES (?, ?, 'active', 'opened', ?, ?, ?, ?, ?) "
    "ON CONFLICT (workspace_id, thread_id) DO UPDATE SET "
    "pinned = excluded.pinned, preferred_profile_id = excluded.preferred_profile_id, "
    "updated_at_ms = excluded.updated_at_ms "
    "WHERE workspace_threads.pinned IS NOT excluded.pinned "
    "OR workspace_threads.preferred_profile_id IS NOT excluded.preferred_profile_id";

constexpr const char* kPreferredThreads =
    "SELECT thread_id FROM workspace_threads WHERE workspace_id = ? "
    "AND (pinned <> 0 OR preferred_profile_id IS NOT NULL)";

// A failure inside a writer, already worded as the caller reports it.
struct WriteFailure {
  std::string text;
};

void write_thread_index(SQLite::Database& database, const ThreadIndexRecord& record) {
  SQLite::Statement statement(database, kUpsertThreadIndex);
  bind_thread_index_record(statement, record);
  statement.exec();
}

void write_workspace_thread(SQLite::Database& database, const WorkspaceThreadRecord& record) {
  SQLite::Statement statement(database, kUpsertWorkspaceThread);
  statement.bind(1, record.workspace_id);
  statement.bind(2, record.thread_id);
  statement.bind(3, record.state);
  statement.bind(4, record.origin);
  statement.bind(5, record.pinned ? 1 : 0);
  bind_optional(statement, 6, record.preferred_profile_id);
  bind_optional(statement, 7, record.route_provider_id);
  bind_optional(statement, 8, record.route_supplier_id);
  bind_optional(statement, 9, record.route_session_profile_id);
  bind_optional(statement, 10, record.route_model_id);
  bind_optional(statement, 11, record.route_reasoning_effort);
  bind_optional(statement, 12, record.route_service_tier);
  bind_optional(statement, 13, record.real_provider_override);
  bind_optional(statement, 14, record.access_mode);
  statement.bind(15, to_sql_time(record.first_added_at_ms));
  bind_optional(statement, 16, record.last_opened_at_ms);
  bind_optional(statement, 17, record.last_scanned_at_ms);
  statement.bind(18, to_sql_time(record.state_changed_at_ms));
  statement.bind(19, to_sql_time(record.updated_at_ms));
  statement.exec();
}

std::string index_error(std::string_view thread_id, std::string_view cause) {
  return fmt::format("Failed to upsert app-state thread index `{}`: {}", thread_id, cause);
}

std::string membership_error(const WorkspaceThreadRecord& record, std::string_view cause) {
  return fmt::format("Failed to upsert app-state workspace thread `{}` in workspace `{}`: {}",
                     record.thread_id, record.workspace_id, cause);
}

template <class Item>
bool contains(const std::vector<Item>& items, std::string_view wanted) {
  return std::ranges::find(items, wanted) != items.end();
}

// A stored route outlives an entry upsert only when it names a provider and a
// model or an effort but no supplier (a route with a supplier needs its entry
// in the routing store).
bool stored_route_is_reusable(const std::optional<PersistedThreadRoute>& stored) {
  if (!stored || !stored->route_provider_id) return false;
  if (!stored->route_model_id && !stored->route_reasoning_effort) return false;
  return !stored->route_supplier_id || text::trim_white_space(*stored->route_supplier_id).empty();
}

// The membership row of thread `thread_id` of `entry`, with its route and
// access mode; `hidden_pass` writes it as a hidden thread.
std::expected<WorkspaceThreadRecord, std::string> membership_record(
    SQLite::Database& database, const WorkspaceEntry& entry, const std::string& thread_id,
    std::uint64_t created_at, bool hidden_pass, const std::vector<ThreadRoutingEntry>& routes,
    const std::vector<ThreadAccessEntry>& access, std::uint64_t now) {
  auto routing = std::ranges::find_if(routes, [&](const ThreadRoutingEntry& route) {
    return route.workspace_id == entry.id && route.thread_id == thread_id;
  });
  auto stored_route = detail::load_runtime_route_on(database, entry.id, thread_id);
  if (!stored_route) return std::unexpected(std::move(stored_route.error()));
  auto stored_tier = detail::load_service_tier_on(database, entry.id, thread_id);
  if (!stored_tier) return std::unexpected(std::move(stored_tier.error()));
  auto access_entry = std::ranges::find_if(access, [&](const ThreadAccessEntry& item) {
    return item.workspace_id == entry.id && item.thread_id == thread_id;
  });

  WorkspaceThreadRecord row;
  row.workspace_id = entry.id;
  row.thread_id = thread_id;
  const bool hidden = hidden_pass || contains(entry.hidden_thread_ids, thread_id);
  row.state = std::string(hidden ? kThreadStateRemoved : kThreadStateActive);
  row.origin = std::string(kOriginManualImport);
  row.pinned = !hidden_pass && contains(entry.pinned_thread_ids, thread_id);
  auto preference = std::ranges::find_if(
      entry.thread_profile_preferences,
      [&](const ThreadProfilePreference& item) { return item.thread_id == thread_id; });
  if (preference != entry.thread_profile_preferences.end()) {
    row.preferred_profile_id = preference->profile_id;
  }
  if (routing != routes.end()) {
    row.route_provider_id = routing->provider_id;
    row.route_supplier_id = routing->supplier_id;
    row.route_session_profile_id = routing->session_profile_id;
    row.route_model_id = routing->model_id;
    row.route_reasoning_effort = routing->reasoning_effort;
    row.real_provider_override = routing->real_provider_override;
  } else if (stored_route_is_reusable(*stored_route)) {
    const PersistedThreadRoute& stored = **stored_route;
    row.route_provider_id = stored.route_provider_id;
    row.route_supplier_id = stored.route_supplier_id;
    row.route_session_profile_id = stored.route_session_profile_id;
    row.route_model_id = stored.route_model_id;
    row.route_reasoning_effort = stored.route_reasoning_effort;
    row.real_provider_override = stored.real_provider_override;
  }
  row.route_service_tier =
      (routing != routes.end() && routing->service_tier) ? routing->service_tier : *stored_tier;
  if (access_entry != access.end()) row.access_mode = access_entry->access_mode;
  row.first_added_at_ms = hidden_pass ? now : (created_at == 0 ? 1 : created_at);
  row.state_changed_at_ms = now;
  row.updated_at_ms = now;
  return row;
}

bool lists_thread(const WorkspaceEntry& entry, std::string_view thread_id) {
  return contains(entry.hidden_thread_ids, thread_id) ||
         std::ranges::any_of(entry.imported_threads,
                             [&](const auto& thread) { return thread.thread_id == thread_id; });
}

std::optional<std::string> preferred_profile_of(const WorkspaceEntry& entry,
                                                std::string_view thread_id) {
  for (const auto& preference : entry.thread_profile_preferences) {
    if (preference.thread_id == thread_id) return preference.profile_id;
  }
  return std::nullopt;
}

// The pin and the profile preference of every thread the record does not
// list as imported or hidden: set where the record has them, cleared on the
// rows of such threads where it no longer does (an unpinned thread stays
// unpinned after a restart).
std::expected<void, std::string> write_preferences_of_unlisted_threads(SQLite::Database& database,
                                                                       const WorkspaceEntry& entry,
                                                                       std::uint64_t now) {
  std::vector<std::string> threads;
  auto add = [&](const std::string& thread_id) {
    if (!lists_thread(entry, thread_id) && !contains(threads, thread_id)) {
      threads.push_back(thread_id);
    }
  };
  for (const auto& thread_id : entry.pinned_thread_ids)
    add(thread_id);
  for (const auto& preference : entry.thread_profile_preferences)
    add(preference.thread_id);
  std::string current;
  try {
    SQLite::Statement query(database, kPreferredThreads);
    query.bind(1, entry.id);
    while (query.executeStep()) {
      current = query.getColumn(0).getString();
      add(current);
    }
    current.clear();
    for (const auto& thread_id : threads) {
      current = thread_id;
      SQLite::Statement statement(database, kUpsertThreadPreferences);
      statement.bind(1, entry.id);
      statement.bind(2, thread_id);
      statement.bind(3, contains(entry.pinned_thread_ids, thread_id) ? 1 : 0);
      bind_optional(statement, 4, preferred_profile_of(entry, thread_id));
      for (int index = 5; index <= 7; ++index)
        statement.bind(index, to_sql_time(now));
      statement.exec();
    }
  } catch (const std::exception& error) {
    WorkspaceThreadRecord row;
    row.workspace_id = entry.id;
    row.thread_id = current;
    return std::unexpected(membership_error(row, sqlite::describe_sqlite_error(error)));
  }
  return {};
}

std::expected<void, std::string> write_entry(SQLite::Database& database,
                                             const WorkspaceEntry& entry,
                                             const std::vector<ThreadRoutingEntry>& routes,
                                             const std::vector<ThreadAccessEntry>& access,
                                             std::uint64_t now) {
  try {
    SQLite::Statement statement(database, kUpsertWorkspace);
    statement.bind(1, entry.id);
    statement.bind(2, entry.name);
    statement.bind(3, entry.path);
    statement.bind(4, normalize_path_key(entry.path));
    statement.bind(5, entry.pinned ? 1 : 0);
    bind_optional(statement, 6, entry.codex_bin);
    bind_optional(statement, 7, entry.default_profile_id);
    statement.bind(8, to_sql_time(entry.created_at));
    statement.bind(9, to_sql_time(now));
    statement.exec();
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Failed to upsert workspace `{}`: {}", entry.id,
                                       sqlite::describe_sqlite_error(error)));
  }
  for (const auto& thread : entry.imported_threads) {
    ThreadIndexRecord record;
    record.thread_id = thread.thread_id;
    record.cwd = thread.cwd;
    record.rollout_path = thread.path;
    record.name = thread.name;
    record.preview = thread.preview;
    record.model_provider = thread.model_provider;
    record.created_at_ms = thread.created_at;
    record.updated_at_ms = thread.updated_at;
    record.forked_from_id = thread.forked_from_id;
    record.last_synced_at_ms = now;
    try {
      write_thread_index(database, record);
    } catch (const std::exception& error) {
      return std::unexpected(index_error(record.thread_id, sqlite::describe_sqlite_error(error)));
    }
  }
  auto write_membership = [&](const std::string& thread_id, std::uint64_t created_at,
                              bool hidden_pass) -> std::expected<void, std::string> {
    auto row =
        membership_record(database, entry, thread_id, created_at, hidden_pass, routes, access, now);
    if (!row) return std::unexpected(std::move(row.error()));
    try {
      write_workspace_thread(database, *row);
    } catch (const std::exception& error) {
      return std::unexpected(membership_error(*row, sqlite::describe_sqlite_error(error)));
    }
    return {};
  };
  for (const auto& thread : entry.imported_threads) {
    if (auto written = write_membership(thread.thread_id, thread.created_at, false); !written) {
      return written;
    }
  }
  for (const auto& thread_id : entry.hidden_thread_ids) {
    if (auto written = write_membership(thread_id, 0, true); !written) return written;
  }
  return write_preferences_of_unlisted_threads(database, entry, now);
}

}  // namespace

std::expected<void, std::string> upsert_workspace_entry(
    const AppStatePool& pool, const WorkspaceEntry& entry,
    const std::vector<ThreadRoutingEntry>& routes, const std::vector<ThreadAccessEntry>& access) {
  const std::uint64_t now = now_ms();
  return in_transaction(pool, "Failed to start app-state workspace write",
                        "Failed to commit app-state workspace write",
                        [&](SQLite::Database& database) {
                          return write_entry(database, entry, routes, access, now);
                        });
}

std::expected<void, std::string> upsert_thread_index_record(const AppStatePool& pool,
                                                            const ThreadIndexRecord& record) {
  return detail::with_connection(
      pool, [&](SQLite::Database& database) { write_thread_index(database, record); },
      [&](std::string_view cause) { return index_error(record.thread_id, cause); });
}

std::expected<void, std::string> upsert_workspace_thread_record(
    const AppStatePool& pool, const WorkspaceThreadRecord& record) {
  return detail::with_connection(
      pool, [&](SQLite::Database& database) { write_workspace_thread(database, record); },
      [&](std::string_view cause) { return membership_error(record, cause); });
}

std::expected<void, std::string> batch_upsert_scanned_threads(
    const AppStatePool& pool, const std::vector<ThreadIndexRecord>& threads,
    const std::vector<WorkspaceThreadRecord>& rows) {
  if (threads.empty() && rows.empty()) return {};
  return in_transaction(
      pool, "Failed to start app-state thread batch", "Failed to commit app-state thread batch",
      [&](SQLite::Database& database) -> std::expected<void, std::string> {
        for (const auto& record : threads) {
          try {
            write_thread_index(database, record);
          } catch (const std::exception& error) {
            return std::unexpected(
                fmt::format("Failed to batch upsert app-state thread index `{}`: {}",
                            record.thread_id, sqlite::describe_sqlite_error(error)));
          }
        }
        for (const auto& row : rows) {
          try {
            write_workspace_thread(database, row);
          } catch (const std::exception& error) {
            return std::unexpected(fmt::format(
                "Failed to batch upsert app-state workspace thread `{}` in workspace `{}`: {}",
                row.thread_id, row.workspace_id, sqlite::describe_sqlite_error(error)));
          }
        }
        return {};
      });
}

std::expected<void, std::string> delete_app_state_workspace(const AppStatePool& pool,
                                                            std::string_view workspace_id) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement statement(database, "DELETE FROM workspaces WHERE id = ?");
        statement.bind(1, std::string(workspace_id));
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to delete app-state workspace `{}`: {}", workspace_id, cause);
      });
}

}  // namespace zazava::app_state
