#include "desktop/app_state_db/thread_row_writes.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/app_state_db/workspace_table_rows.h"

namespace zazava::app_state {
namespace {

using detail::to_sql_time;

constexpr std::string_view kMergeUpsert =
    "INSERT INTO thread_index (thread_id, cwd, rollout_path, name, preview, model_provider, "
    "created_at_ms, updated_at_ms, archived_at_ms, forked_from_id, last_synced_at_ms) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(thread_id) DO UPDATE SET cwd = excluded.cwd, "
    "rollout_path = excluded.rollout_path, name = excluded.name, preview = excluded.preview, "
    "model_provider = excluded.model_provider, "
    "created_at_ms = MIN(thread_index.created_at_ms, excluded.created_at_ms), "
    "updated_at_ms = MAX(thread_index.updated_at_ms, excluded.updated_at_ms), "
    "archived_at_ms = excluded.archived_at_ms, "
    "forked_from_id = COALESCE(excluded.forked_from_id, thread_index.forked_from_id), "
    "last_synced_at_ms = excluded.last_synced_at_ms";

constexpr std::string_view kTitleUpsert =
    "INSERT INTO thread_index (thread_id, cwd, rollout_path, name, preview, model_provider, "
    "created_at_ms, updated_at_ms, archived_at_ms, forked_from_id, last_synced_at_ms) "
    "VALUES (?, ?, NULL, ?, NULL, NULL, ?, ?, NULL, NULL, ?) "
    "ON CONFLICT(thread_id) DO UPDATE SET name = excluded.name, "
    "last_synced_at_ms = excluded.last_synced_at_ms";

constexpr std::string_view kOpenedMembership =
    "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
    "first_added_at_ms, last_opened_at_ms, state_changed_at_ms, updated_at_ms) "
    "VALUES (?, ?, 'active', ?, 0, ?, ?, ?, ?) "
    "ON CONFLICT(workspace_id, thread_id) DO UPDATE SET "
    "state_changed_at_ms = CASE WHEN workspace_threads.state = 'active' "
    "THEN workspace_threads.state_changed_at_ms ELSE excluded.state_changed_at_ms END, "
    "state = 'active', last_opened_at_ms = excluded.last_opened_at_ms, "
    "updated_at_ms = excluded.updated_at_ms";

std::string trimmed(std::string_view text) {
  return std::string(text::trim_white_space(text));
}

}  // namespace

std::expected<void, std::string> merge_imported_thread_index_record(
    const AppStatePool& pool, const ThreadIndexRecord& record) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(db, std::string(kMergeUpsert));
        detail::bind_thread_index_record(statement, record);
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to merge app-state thread index `{}`: {}", record.thread_id,
                           cause);
      });
}

std::expected<void, std::string> upsert_thread_name_row(const AppStatePool& pool,
                                                        std::string_view thread_id,
                                                        std::string_view fallback_cwd,
                                                        std::string_view name) {
  const std::string id = trimmed(thread_id);
  const std::string cwd = trimmed(fallback_cwd);
  const std::string title = trimmed(name);
  if (id.empty() || cwd.empty() || title.empty()) {
    return std::unexpected(std::string("thread_id, fallback_cwd and name are required"));
  }
  const std::int64_t now = to_sql_time(now_ms());
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(db, std::string(kTitleUpsert));
        statement.bind(1, id);
        statement.bind(2, cwd);
        statement.bind(3, title);
        statement.bind(4, now);
        statement.bind(5, now);
        statement.bind(6, now);
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to persist thread `{}` name: {}", id, cause);
      });
}

std::expected<bool, std::string> confirm_thread_index_cwd(const AppStatePool& pool,
                                                          std::string_view thread_id,
                                                          std::string_view cwd,
                                                          std::uint64_t synced_at_ms,
                                                          std::uint64_t updated_at_ms) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(db,
                                    "UPDATE thread_index SET cwd = ?, last_synced_at_ms = ?, "
                                    "updated_at_ms = MAX(updated_at_ms, ?) WHERE thread_id = ?");
        statement.bind(1, std::string(cwd));
        statement.bind(2, to_sql_time(synced_at_ms));
        statement.bind(3, to_sql_time(updated_at_ms));
        statement.bind(4, std::string(thread_id));
        return statement.exec() > 0;
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to update app-state thread index `{}` cwd: {}", thread_id,
                           cause);
      });
}

std::expected<bool, std::string> backfill_thread_index_preview(const AppStatePool& pool,
                                                               std::string_view thread_id,
                                                               std::string_view preview) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(db,
                                    "UPDATE thread_index SET preview = ? WHERE thread_id = ? AND "
                                    "(preview IS NULL OR TRIM(preview, ' ') = '')");
        statement.bind(1, std::string(preview));
        statement.bind(2, std::string(thread_id));
        return statement.exec() > 0;
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to backfill app-state thread index `{}` preview: {}", thread_id,
                           cause);
      });
}

std::expected<std::optional<ThreadIndexRecord>, std::string> load_thread_index_record(
    const AppStatePool& pool, std::string_view thread_id) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) -> std::optional<ThreadIndexRecord> {
        SQLite::Statement query(db, fmt::format("SELECT {} FROM thread_index WHERE thread_id = ? "
                                                "LIMIT 1",
                                                detail::kThreadIndexColumns));
        query.bind(1, std::string(thread_id));
        if (!query.executeStep()) return std::nullopt;
        return detail::thread_index_record_from_row(query);
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to load app-state thread index `{}`: {}", thread_id, cause);
      });
}

std::expected<void, std::string> record_workspace_thread_opened(const AppStatePool& pool,
                                                                std::string_view workspace_id,
                                                                std::string_view thread_id,
                                                                std::string_view origin,
                                                                std::uint64_t time_ms) {
  const std::string workspace = trimmed(workspace_id);
  const std::string thread = trimmed(thread_id);
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(db, std::string(kOpenedMembership));
        statement.bind(1, workspace);
        statement.bind(2, thread);
        statement.bind(3, std::string(origin));
        for (int index = 4; index <= 7; ++index)
          statement.bind(index, to_sql_time(time_ms));
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to upsert app-state workspace thread `{}` in workspace `{}`: {}",
                           thread, workspace, cause);
      });
}

std::expected<void, std::string> set_workspace_thread_access_mode(const AppStatePool& pool,
                                                                  std::string_view workspace_id,
                                                                  std::string_view thread_id,
                                                                  std::string_view access_mode) {
  const std::string workspace = trimmed(workspace_id);
  const std::string thread = trimmed(thread_id);
  if (workspace.empty() || thread.empty()) {
    return std::unexpected(std::string("workspace_id and thread_id are required"));
  }
  const std::int64_t now = to_sql_time(now_ms());
  return detail::with_connection(
      pool,
      [&](SQLite::Database& db) {
        SQLite::Statement statement(
            db,
            "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
            "access_mode, first_added_at_ms, state_changed_at_ms, updated_at_ms) "
            "VALUES (?, ?, 'active', 'opened', 0, ?, ?, ?, ?) "
            "ON CONFLICT(workspace_id, thread_id) DO UPDATE SET "
            "access_mode = excluded.access_mode, updated_at_ms = excluded.updated_at_ms");
        statement.bind(1, workspace);
        statement.bind(2, thread);
        statement.bind(3, std::string(access_mode));
        for (int index = 4; index <= 6; ++index)
          statement.bind(index, now);
        statement.exec();
      },
      [&](std::string_view cause) {
        return fmt::format(
            "Failed to set app-state workspace thread access mode `{}` in workspace `{}`: {}",
            thread, workspace, cause);
      });
}

}  // namespace zazava::app_state
