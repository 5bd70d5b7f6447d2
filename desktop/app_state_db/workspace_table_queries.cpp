#include "desktop/app_state_db/workspace_table_queries.h"

#include <algorithm>

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/app_state_db/pooled_statement.h"
#include "desktop/app_state_db/workspace_table_rows.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

using detail::with_connection;

// Reads every row of `query` with `read`; a row that fails to decode is
// logged and skipped (it stays in the table untouched).
template <class Read>
auto read_rows(SQLite::Statement& query, std::string_view table, Read&& read) {
  std::vector<decltype(read(query))> rows;
  while (query.executeStep()) {
    try {
      rows.push_back(read(query));
    } catch (const sqlite::ColumnDecodeError& error) {
      log::logger("zazava_lib::app_state")
          ->warn("[zazava app-state] skipped unreadable {} row: {}", table, error.what());
    }
  }
  return rows;
}

std::string trimmed(std::string_view text) {
  return std::string(text::trim_white_space(text));
}

void add_unique(std::vector<std::string>& list, const std::string& value) {
  if (std::ranges::find(list, value) == list.end()) list.push_back(value);
}

// One membership row as the workspace load reads it.
struct MembershipRow {
  std::string workspace_id;
  std::string thread_id;
  std::string state;
  bool pinned = false;
  std::optional<std::string> preferred_profile_id;
  std::optional<std::string> preview;
  std::optional<std::string> name;
  std::optional<std::string> cwd;
  std::optional<std::string> rollout_path;
  std::optional<std::string> model_provider;
  std::optional<std::int64_t> created_at_ms;
  std::optional<std::int64_t> updated_at_ms;
  std::optional<std::string> forked_from_id;
};

MembershipRow membership_row(SQLite::Statement& statement) {
  const sqlite::ColumnReader row(statement);
  MembershipRow out;
  out.workspace_id = row.text("workspace_id");
  out.thread_id = row.text("thread_id");
  out.state = row.text("state");
  out.pinned = row.i64("pinned") != 0;
  out.preferred_profile_id = row.optional_text("preferred_profile_id");
  out.preview = row.optional_text("preview");
  out.name = row.optional_text("name");
  out.cwd = row.optional_text("cwd");
  out.rollout_path = row.optional_text("rollout_path");
  out.model_provider = row.optional_text("model_provider");
  out.created_at_ms = row.optional_i64("created_at_ms");
  out.updated_at_ms = row.optional_i64("updated_at_ms");
  out.forked_from_id = row.optional_text("forked_from_id");
  return out;
}

std::uint64_t positive_or_zero(const std::optional<std::int64_t>& value) {
  return value && *value > 0 ? static_cast<std::uint64_t>(*value) : 0;
}

void apply_membership(WorkspaceEntry& entry, MembershipRow row) {
  if (row.state == kThreadStateRemoved) {
    add_unique(entry.hidden_thread_ids, row.thread_id);
  } else {
    ImportedThreadEntry thread;
    thread.thread_id = row.thread_id;
    thread.preview = row.preview ? *row.preview : row.name.value_or("");
    thread.name = row.name;
    thread.cwd = row.cwd.value_or("");
    thread.path = row.rollout_path;
    thread.model_provider = row.model_provider;
    thread.created_at = positive_or_zero(row.created_at_ms);
    thread.updated_at = positive_or_zero(row.updated_at_ms);
    thread.forked_from_id = row.forked_from_id;
    entry.imported_threads.push_back(std::move(thread));
  }
  if (row.pinned) add_unique(entry.pinned_thread_ids, row.thread_id);
  if (row.preferred_profile_id) {
    entry.thread_profile_preferences.push_back({row.thread_id, *row.preferred_profile_id});
  }
}

}  // namespace

std::expected<WorkspaceEntryMap, std::string> load_app_state_workspaces(const AppStatePool& pool) {
  auto workspaces = with_connection(
      pool,
      [](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            "SELECT id, name, root_path, pinned, codex_bin, default_profile_id, "
            "created_at_ms FROM workspaces ORDER BY created_at_ms ASC, id ASC");
        WorkspaceEntryMap map;
        for (auto& entry : read_rows(query, "workspaces", detail::workspace_entry_from_row)) {
          map.insert_or_assign(entry.id, std::move(entry));
        }
        return map;
      },
      [](std::string_view cause) {
        return fmt::format("Failed to load app-state workspaces: {}", cause);
      });
  if (!workspaces) return workspaces;
  auto rows = with_connection(
      pool,
      [](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            "SELECT wt.workspace_id, wt.thread_id, wt.state, wt.pinned, wt.preferred_profile_id, "
            "ti.preview AS preview, ti.name AS name, ti.cwd AS cwd, "
            "ti.rollout_path AS rollout_path, ti.model_provider AS model_provider, "
            "ti.created_at_ms AS created_at_ms, ti.updated_at_ms AS updated_at_ms, "
            "ti.forked_from_id AS forked_from_id "
            "FROM workspace_threads AS wt LEFT JOIN thread_index AS ti "
            "ON ti.thread_id = wt.thread_id "
            "ORDER BY wt.workspace_id ASC, wt.updated_at_ms DESC, wt.thread_id ASC");
        return read_rows(query, "workspace_threads", membership_row);
      },
      [](std::string_view cause) {
        return fmt::format("Failed to load app-state workspace thread rows: {}", cause);
      });
  if (!rows) return std::unexpected(std::move(rows.error()));
  for (auto& row : *rows) {
    auto entry = workspaces->find(row.workspace_id);
    if (entry != workspaces->end()) apply_membership(entry->second, std::move(row));
  }
  return workspaces;
}

std::expected<std::vector<ThreadAccessEntry>, std::string> load_thread_access_store(
    const AppStatePool& pool) {
  return with_connection(
      pool,
      [](SQLite::Database& database) {
        SQLite::Statement query(database,
                                "SELECT workspace_id, thread_id, access_mode, updated_at_ms "
                                "FROM workspace_threads WHERE access_mode IS NOT NULL");
        return read_rows(query, "workspace_threads", detail::thread_access_entry_from_row);
      },
      [](std::string_view cause) {
        return fmt::format("Failed to load app-state thread access store: {}", cause);
      });
}

std::expected<std::vector<ThreadRoutingEntry>, std::string> load_thread_routing_store(
    const AppStatePool& pool) {
  return with_connection(
      pool,
      [](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            "SELECT workspace_id, thread_id, route_provider_id, route_supplier_id, "
            "route_session_profile_id, route_model_id, route_reasoning_effort, "
            "route_service_tier, real_provider_override, updated_at_ms FROM workspace_threads "
            "WHERE route_provider_id IS NOT NULL AND route_supplier_id IS NOT NULL");
        return read_rows(query, "workspace_threads", detail::thread_routing_entry_from_row);
      },
      [](std::string_view cause) {
        return fmt::format("Failed to load app-state thread routing store: {}", cause);
      });
}

std::expected<std::vector<WorkspaceThreadRecord>, std::string> list_workspace_thread_records(
    const AppStatePool& pool, std::string_view workspace_id) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(
            database, fmt::format("SELECT {} FROM workspace_threads WHERE workspace_id = ? "
                                  "ORDER BY pinned DESC, updated_at_ms DESC, thread_id ASC",
                                  detail::kWorkspaceThreadColumns));
        query.bind(1, trimmed(workspace_id));
        return read_rows(query, "workspace_threads", detail::workspace_thread_record_from_row);
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to load app-state workspace threads for `{}`: {}", workspace_id,
                           cause);
      });
}

namespace {

std::expected<std::vector<WorkspaceThreadView>, std::string> thread_views(
    const AppStatePool& pool, std::string_view workspace_id, bool active_only,
    std::optional<std::size_t> limit, std::string_view error_head) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(
            database,
            fmt::format("SELECT {} FROM workspace_threads AS wt LEFT JOIN thread_index AS ti "
                        "ON ti.thread_id = wt.thread_id WHERE wt.workspace_id = ?{} "
                        "ORDER BY wt.pinned DESC, wt.updated_at_ms DESC, wt.thread_id ASC{}",
                        detail::kWorkspaceThreadViewColumns,
                        active_only ? " AND wt.state = 'active'" : "", limit ? " LIMIT ?" : ""));
        query.bind(1, trimmed(workspace_id));
        if (limit) query.bind(2, static_cast<std::int64_t>(*limit));
        return read_rows(query, "workspace_threads", detail::workspace_thread_view_from_row);
      },
      [&](std::string_view cause) {
        return fmt::format("{} `{}`: {}", error_head, workspace_id, cause);
      });
}

}  // namespace

std::expected<std::vector<WorkspaceThreadView>, std::string> list_workspace_thread_views(
    const AppStatePool& pool, std::string_view workspace_id) {
  return thread_views(pool, workspace_id, false, std::nullopt,
                      "Failed to load app-state workspace thread views for");
}

std::expected<std::vector<WorkspaceThreadView>, std::string> list_active_workspace_thread_views(
    const AppStatePool& pool, std::string_view workspace_id, std::size_t limit) {
  return thread_views(pool, workspace_id, true, limit,
                      "Failed to load app-state workspace thread cache views for");
}

std::expected<std::vector<std::string>, std::string> list_removed_workspace_thread_ids(
    const AppStatePool& pool, std::string_view workspace_id) {
  return with_connection(
      pool,
      [&](SQLite::Database& database) {
        SQLite::Statement query(database,
                                "SELECT thread_id FROM workspace_threads "
                                "WHERE workspace_id = ? AND state = 'removed'");
        query.bind(1, trimmed(workspace_id));
        return read_rows(query, "workspace_threads", [](SQLite::Statement& row) {
          return sqlite::ColumnReader(row).text("thread_id");
        });
      },
      [&](std::string_view cause) {
        return fmt::format("Failed to load removed workspace threads for `{}`: {}", workspace_id,
                           cause);
      });
}

}  // namespace zazava::app_state
