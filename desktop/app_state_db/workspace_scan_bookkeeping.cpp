#include "desktop/app_state_db/workspace_scan_bookkeeping.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

std::string trimmed(std::string_view text) {
  return std::string(text::trim_white_space(text));
}

}  // namespace

std::expected<std::optional<std::int64_t>, std::string> read_initial_exact_scan_completed_at(
    const AppStatePool& pool, std::string_view workspace_id) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) -> std::optional<std::int64_t> {
        SQLite::Statement query(
            database,
            "SELECT initial_exact_scan_completed_at_ms FROM workspaces WHERE id = ? LIMIT 1");
        query.bind(1, trimmed(workspace_id));
        if (!query.executeStep()) return std::nullopt;
        return sqlite::ColumnReader(query).optional_i64("initial_exact_scan_completed_at_ms");
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to read app-state exact scan status for workspace `{}`: {}",
                           workspace_id, cause);
      });
}

std::expected<void, std::string> replace_workspace_thread_discovery(
    const AppStatePool& pool, std::string_view workspace_id,
    const std::vector<WorkspaceThreadDiscoveryRecord>& rows) {
  const std::string id = trimmed(workspace_id);
  if (id.empty()) {
    return std::unexpected(std::string("workspace_id is required for discovery replacement"));
  }
  return detail::in_transaction(
      pool, "Failed to start discovery transaction", "Failed to commit discovery replacement",
      [&](SQLite::Database& database) -> std::expected<void, std::string> {
        try {
          SQLite::Statement clear(database,
                                  "DELETE FROM workspace_thread_discovery WHERE workspace_id = ?");
          clear.bind(1, id);
          clear.exec();
        } catch (const std::exception& error) {
          return std::unexpected(
              fmt::format("Failed to clear app-state workspace discovery for `{}`: {}", id,
                          sqlite::describe_sqlite_error(error)));
        }
        for (const auto& row : rows) {
          try {
            SQLite::Statement insert(
                database,
                "INSERT INTO workspace_thread_discovery (workspace_id, thread_id, discovered_by, "
                "refreshed_at_ms) VALUES (?, ?, ?, ?)");
            insert.bind(1, row.workspace_id);
            insert.bind(2, row.thread_id);
            insert.bind(3, row.discovered_by);
            insert.bind(4, row.refreshed_at_ms);
            insert.exec();
          } catch (const std::exception& error) {
            return std::unexpected(
                fmt::format("Failed to insert app-state discovery row `{}` for workspace `{}`: {}",
                            row.thread_id, row.workspace_id, sqlite::describe_sqlite_error(error)));
          }
        }
        return {};
      });
}

std::expected<void, std::string> mark_workspace_exact_scan_completed(const AppStatePool& pool,
                                                                     std::string_view workspace_id,
                                                                     std::int64_t now) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement update(
            database,
            "UPDATE workspaces SET initial_exact_scan_completed_at_ms = "
            "COALESCE(initial_exact_scan_completed_at_ms, ?), last_exact_scan_at_ms = ?, "
            "updated_at_ms = ? WHERE id = ?");
        update.bind(1, now);
        update.bind(2, now);
        update.bind(3, now);
        update.bind(4, trimmed(workspace_id));
        update.exec();
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to mark app-state exact scan completion for workspace `{}`: {}",
                           workspace_id, cause);
      });
}

std::expected<void, std::string> mark_workspace_subtree_scan_completed(
    const AppStatePool& pool, std::string_view workspace_id, std::int64_t now) {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement update(
            database,
            "UPDATE workspaces SET last_subtree_scan_at_ms = ?, updated_at_ms = ? WHERE id = ?");
        update.bind(1, now);
        update.bind(2, now);
        update.bind(3, trimmed(workspace_id));
        update.exec();
      },
      [&](std::string_view cause) {
        return fmt::format(
            "Failed to mark app-state subtree scan completion for workspace `{}`: {}", workspace_id,
            cause);
      });
}

}  // namespace zazava::app_state
