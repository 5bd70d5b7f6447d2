#include "desktop/app_state_db/app_state_snapshot.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/app_state_db/workspace_table_rows.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

template <class Read>
auto read_all(const AppStatePool& pool, const std::string& sql, Read read,
              std::string_view error_head)
    -> std::expected<std::vector<decltype(read(std::declval<SQLite::Statement&>()))>, std::string> {
  return detail::with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(database, sql);
        std::vector<decltype(read(query))> rows;
        while (query.executeStep())
          rows.push_back(read(query));
        return rows;
      },
      [&](std::string_view cause) { return fmt::format("{}: {}", error_head, cause); });
}

}  // namespace

std::expected<AppStateSnapshot, std::string> export_app_state_snapshot(
    const AppStatePool& pool, const std::vector<std::string>& document_keys) {
  AppStateSnapshot snapshot;
  auto workspaces =
      read_all(pool,
               fmt::format("SELECT {} FROM workspaces ORDER BY created_at_ms ASC, "
                           "id ASC",
                           detail::kWorkspaceRowColumns),
               detail::app_workspace_record_from_row, "Failed to export app-state workspaces");
  if (!workspaces) return std::unexpected(std::move(workspaces.error()));
  snapshot.workspaces = std::move(*workspaces);
  auto index =
      read_all(pool,
               fmt::format("SELECT {} FROM thread_index ORDER BY updated_at_ms DESC, "
                           "thread_id ASC",
                           detail::kThreadIndexColumns),
               detail::thread_index_record_from_row, "Failed to export app-state thread index");
  if (!index) return std::unexpected(std::move(index.error()));
  snapshot.thread_index = std::move(*index);
  auto memberships = read_all(pool,
                              fmt::format("SELECT {} FROM workspace_threads ORDER BY "
                                          "workspace_id ASC, updated_at_ms DESC, thread_id ASC",
                                          detail::kWorkspaceThreadColumns),
                              detail::workspace_thread_record_from_row,
                              "Failed to export app-state workspace threads");
  if (!memberships) return std::unexpected(std::move(memberships.error()));
  snapshot.workspace_threads = std::move(*memberships);

  for (const auto& requested : document_keys) {
    const std::string key(text::trim_white_space(requested));
    if (key.empty()) continue;
    struct Row {
      std::string key;
      std::string text;
      std::int64_t updated_at_ms;
    };
    std::optional<std::string> decode_error;
    auto row = detail::with_connection(
        pool,
        [&](SQLite::Database& database) -> std::optional<Row> {
          SQLite::Statement query(database,
                                  "SELECT key, value_json, updated_at_ms FROM app_documents "
                                  "WHERE key = ? LIMIT 1");
          query.bind(1, key);
          if (!query.executeStep()) return std::nullopt;
          const sqlite::ColumnReader columns(query);
          Row out{columns.text("key"), {}, columns.i64("updated_at_ms")};
          try {
            out.text = columns.text("value_json");
          } catch (const sqlite::ColumnDecodeError& error) {
            decode_error = error.what();
          }
          return out;
        },
        [&](std::string_view cause) {
          return fmt::format("Failed to export app-state document `{}`: {}", key, cause);
        });
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) continue;
    if (decode_error || !text::is_valid_utf8((*row)->text)) {
      return std::unexpected(fmt::format("Failed to decode exported app-state document `{}`: {}",
                                         key, decode_error.value_or("not UTF-8 text")));
    }
    boost::system::error_code parse_error;
    boost::json::value value = boost::json::parse((*row)->text, parse_error);
    if (parse_error) {
      return std::unexpected(fmt::format("Failed to parse exported app-state document `{}`: {}",
                                         key, parse_error.message()));
    }
    snapshot.documents.push_back(
        {(*row)->key, std::move(value),
         static_cast<std::int64_t>(detail::non_negative((*row)->updated_at_ms))});
  }
  return snapshot;
}

}  // namespace zazava::app_state
