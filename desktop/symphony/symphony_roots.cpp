#include "desktop/symphony/symphony_roots.h"

#include <algorithm>
#include <array>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/sqlite/column_reader.h"
#include "desktop/sqlite/pooled_work.h"
#include "desktop/sqlite/statement_binding.h"

namespace zazava::symphony {
namespace {

constexpr std::size_t kTitleLimit = 80;
constexpr std::size_t kTitleCut = 77;
constexpr std::string_view kStoreStampKey = "store.updated_at_ms";

// A failure with its message already worded, thrown out of a transaction.
struct StepError {
  std::string message;
};

void append_event(SQLite::Database& db, std::string_view root_thread_id,
                  std::string_view event_type, std::string_view payload, std::int64_t time_ms) {
  SQLite::Statement insert(db,
                           "INSERT INTO symphony_events (root_thread_id, child_thread_id, "
                           "event_type, payload_json, created_at_ms) VALUES (?, NULL, ?, ?, ?)");
  sqlite::bind_text(insert, 1, root_thread_id);
  sqlite::bind_text(insert, 2, event_type);
  sqlite::bind_text(insert, 3, payload);
  insert.bind(4, time_ms);
  insert.exec();
}

void stamp_store(SQLite::Database& db, std::int64_t time_ms) {
  SQLite::Statement stamp(
      db,
      "INSERT INTO symphony_meta (key, value_json, updated_at_ms) "
      "VALUES (?, ?, ?) ON CONFLICT(key) DO UPDATE SET "
      "value_json = excluded.value_json, updated_at_ms = excluded.updated_at_ms");
  sqlite::bind_text(stamp, 1, kStoreStampKey);
  sqlite::bind_text(stamp, 2, std::to_string(time_ms));
  stamp.bind(3, time_ms);
  stamp.exec();
}

// Runs one statement on the pool and words its failure with `context`.
template <class Work>
auto run_step(const SymphonyPool& pool, std::string_view context, Work&& work)
    -> std::expected<std::invoke_result_t<Work&, SQLite::Database&>, std::string> {
  auto result = sqlite::run_on_connection(pool, std::forward<Work>(work));
  if (!result) return std::unexpected(fmt::format("{}: {}", context, result.error()));
  return result;
}

}  // namespace

bool SymphonyStoreView::is_work_unit_thread(std::string_view thread_id) const {
  return std::any_of(work_units.begin(), work_units.end(),
                     [&](const auto& unit) { return unit.child_thread_id == thread_id; });
}

const SymphonyRoot* SymphonyStoreView::find_root(std::string_view workspace_id,
                                                 std::string_view thread_id) const {
  for (const auto& root : roots) {
    if (root.root_thread_id == thread_id && root.workspace_id == workspace_id) return &root;
  }
  return nullptr;
}

std::set<std::string, std::less<>> SymphonyStoreView::work_unit_thread_ids() const {
  std::set<std::string, std::less<>> ids;
  for (const auto& unit : work_units)
    ids.insert(unit.child_thread_id);
  return ids;
}

std::string blank_field_error(std::string_view field) {
  return fmt::format("{} 不能为空", field);
}

std::expected<SymphonyStoreView, std::string> load_symphony_store(const SymphonyPool& pool) {
  SymphonyStoreView view;
  auto roots = run_step(pool, "Failed to load Symphony roots", [&](SQLite::Database& db) {
    SQLite::Statement query(db,
                            "SELECT root_thread_id, workspace_id, workspace_path, title, "
                            "created_at_ms, updated_at_ms, archived_at_ms FROM symphony_roots "
                            "ORDER BY updated_at_ms DESC, root_thread_id ASC");
    while (query.executeStep()) {
      const sqlite::ColumnReader row(query);
      SymphonyRoot root;
      root.root_thread_id = row.text("root_thread_id");
      root.workspace_id = row.text("workspace_id");
      root.workspace_path = row.optional_text("workspace_path");
      root.title = row.text("title");
      root.created_at_ms = sqlite::stored_time(row.i64("created_at_ms"));
      root.updated_at_ms = sqlite::stored_time(row.i64("updated_at_ms"));
      root.archived_at_ms = sqlite::stored_time(row.optional_i64("archived_at_ms"));
      view.roots.push_back(std::move(root));
    }
  });
  if (!roots) return std::unexpected(roots.error());
  auto units = run_step(pool, "Failed to load Symphony work units", [&](SQLite::Database& db) {
    SQLite::Statement query(db,
                            "SELECT child_thread_id, root_thread_id FROM symphony_work_units "
                            "ORDER BY updated_at_ms DESC, child_thread_id ASC");
    while (query.executeStep()) {
      const sqlite::ColumnReader row(query);
      view.work_units.push_back({row.text("child_thread_id"), row.text("root_thread_id")});
    }
  });
  if (!units) return std::unexpected(units.error());
  return view;
}

std::expected<bool, std::string> register_symphony_root(const SymphonyPool& pool,
                                                        std::string_view workspace_id,
                                                        std::string_view thread_id) {
  const std::string_view workspace = text::trim_white_space(workspace_id);
  if (workspace.empty()) return std::unexpected(blank_field_error("workspace_id"));
  const std::string_view thread = text::trim_white_space(thread_id);
  if (thread.empty()) return std::unexpected(blank_field_error("thread_id"));
  auto store = load_symphony_store(pool);
  if (!store) return std::unexpected(store.error());
  if (store->is_work_unit_thread(thread)) return false;
  return ensure_symphony_root(pool, workspace, thread, kPlaceholderRootTitle,
                              static_cast<std::int64_t>(now_ms()));
}

std::expected<bool, std::string> ensure_symphony_root(const SymphonyPool& pool,
                                                      std::string_view workspace_id,
                                                      std::string_view root_thread_id,
                                                      std::string_view title,
                                                      std::int64_t time_ms) {
  const std::string workspace(text::trim_white_space(workspace_id));
  const std::string root(text::trim_white_space(root_thread_id));
  if (workspace.empty() || root.empty()) {
    return std::unexpected(std::string("workspace_id and root_thread_id are required"));
  }
  auto registered = run_step(
      pool, fmt::format("Failed to inspect Symphony root {}", root), [&](SQLite::Database& db) {
        SQLite::Statement query(
            db, "SELECT workspace_id, title FROM symphony_roots WHERE root_thread_id = ? LIMIT 1");
        sqlite::bind_text(query, 1, root);
        if (!query.executeStep()) return false;
        const sqlite::ColumnReader row(query);
        return row.text("workspace_id") == workspace &&
               !text::trim_white_space(row.text("title")).empty();
      });
  if (!registered) return std::unexpected(registered.error());
  if (*registered) return false;

  auto connection = pool.acquire();
  if (!connection) {
    return std::unexpected(
        fmt::format("Failed to start Symphony sqlite transaction: {}", connection.error()));
  }
  SQLite::Database& db = **connection;
  // Each step words its own failure; the transaction rolls back unless the
  // commit is reached.
  auto step = [&](std::string context, auto&& work) {
    try {
      work();
    } catch (const std::exception& error) {
      throw StepError{fmt::format("{}: {}", context, sqlite::describe_sqlite_error(error))};
    }
  };
  try {
    std::optional<SQLite::Transaction> transaction;
    step("Failed to start Symphony sqlite transaction", [&] { transaction.emplace(db); });
    step(fmt::format("Failed to ensure Symphony root {}", root), [&] {
      SQLite::Statement upsert(
          db,
          "INSERT INTO symphony_roots (root_thread_id, workspace_id, workspace_path, title, "
          "created_at_ms, updated_at_ms, archived_at_ms) VALUES (?, ?, NULL, ?, ?, ?, NULL) "
          "ON CONFLICT(root_thread_id) DO UPDATE SET workspace_id = excluded.workspace_id, "
          "updated_at_ms = excluded.updated_at_ms");
      sqlite::bind_text(upsert, 1, root);
      sqlite::bind_text(upsert, 2, workspace);
      sqlite::bind_text(upsert, 3, title);
      upsert.bind(4, time_ms);
      upsert.bind(5, time_ms);
      upsert.exec();
    });
    step("Failed to purge root self-shadow retries", [&] {
      SQLite::Statement purge(
          db,
          "DELETE FROM symphony_retry_schedules WHERE child_thread_id = ? AND root_thread_id = ?");
      sqlite::bind_text(purge, 1, root);
      sqlite::bind_text(purge, 2, root);
      purge.exec();
    });
    step("Failed to purge root self-shadow runs", [&] {
      SQLite::Statement purge(
          db,
          "DELETE FROM symphony_execution_runs WHERE child_thread_id = ? AND root_thread_id = ?");
      sqlite::bind_text(purge, 1, root);
      sqlite::bind_text(purge, 2, root);
      purge.exec();
    });
    constexpr std::array<std::string_view, 5> kShadowTables = {
        "symphony_links", "symphony_blockers", "symphony_workpads", "symphony_work_unit_notes",
        "symphony_work_units"};
    for (const auto table : kShadowTables) {
      step(fmt::format("Failed to purge root self-shadow rows from {}", table), [&] {
        SQLite::Statement purge(db, fmt::format("DELETE FROM {} WHERE child_thread_id = ?", table));
        sqlite::bind_text(purge, 1, root);
        purge.exec();
      });
    }
    step("Failed to append Symphony root_registered event", [&] {
      boost::json::object payload;
      payload["title"] = title;
      payload["workspaceId"] = workspace;
      append_event(db, root, "root_registered", boost::json::serialize(payload), time_ms);
    });
    step("Failed to commit Symphony sqlite transaction", [&] { transaction->commit(); });
  } catch (const StepError& error) {
    return std::unexpected(error.message);
  }
  return true;
}

std::expected<bool, std::string> mark_symphony_root_archived(const SymphonyPool& pool,
                                                             std::string_view root_thread_id,
                                                             std::uint64_t time_ms) {
  const std::string root(text::trim_white_space(root_thread_id));
  if (root.empty()) return false;
  const auto time = static_cast<std::int64_t>(time_ms);
  auto changed = run_step(
      pool, fmt::format("Failed to archive Symphony root {}", root), [&](SQLite::Database& db) {
        SQLite::Statement update(db,
                                 "UPDATE symphony_roots SET archived_at_ms = "
                                 "COALESCE(archived_at_ms, ?), updated_at_ms = ? "
                                 "WHERE root_thread_id = ?");
        update.bind(1, time);
        update.bind(2, time);
        sqlite::bind_text(update, 3, root);
        return update.exec() > 0;
      });
  if (!changed) return std::unexpected(changed.error());
  if (!*changed) return false;
  auto journaled =
      run_step(pool, "Failed to append Symphony root_archived event", [&](SQLite::Database& db) {
        boost::json::object payload;
        payload["rootThreadId"] = root;
        append_event(db, root, "root_archived", boost::json::serialize(payload), time);
      });
  if (!journaled) return std::unexpected(journaled.error());
  auto stamped = run_step(pool, "Failed to persist Symphony store updated_at meta",
                          [&](SQLite::Database& db) { stamp_store(db, time); });
  if (!stamped) return std::unexpected(stamped.error());
  return true;
}

std::string derive_thread_title(std::string_view text) {
  const std::string folded = text::collapse_white_space(text);
  if (folded.empty()) return std::string(kPlaceholderRootTitle);
  if (text::count_code_points(folded) <= kTitleLimit) return folded;
  return std::string(text::first_code_points(folded, kTitleCut)) + "...";
}

std::expected<bool, std::string> adopt_symphony_root_title(const SymphonyPool& pool,
                                                           std::string_view workspace_id,
                                                           std::string_view thread_id,
                                                           std::string_view message_text) {
  const std::string workspace(text::trim_white_space(workspace_id));
  if (workspace.empty()) return std::unexpected(blank_field_error("workspace_id"));
  const std::string thread(text::trim_white_space(thread_id));
  if (thread.empty()) return std::unexpected(blank_field_error("thread_id"));
  const std::string_view message = text::trim_white_space(message_text);
  if (message.empty()) return false;
  auto store = load_symphony_store(pool);
  if (!store) return std::unexpected(store.error());
  if (store->is_work_unit_thread(thread)) return false;

  const auto time = static_cast<std::int64_t>(now_ms());
  auto stored =
      run_step(pool, fmt::format("Failed to load Symphony root {}", thread),
               [&](SQLite::Database& db) -> std::optional<std::string> {
                 SQLite::Statement query(
                     db, "SELECT title FROM symphony_roots WHERE root_thread_id = ? LIMIT 1");
                 sqlite::bind_text(query, 1, thread);
                 if (!query.executeStep()) return std::nullopt;
                 return sqlite::ColumnReader(query).text("title");
               });
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return false;
  const std::string_view current = text::trim_white_space(**stored);
  const std::string title =
      current.empty() || current == kPlaceholderRootTitle ? derive_thread_title(message) : **stored;
  if (title == **stored) return false;

  auto updated = run_step(
      pool, fmt::format("Failed to update Symphony root {}", thread), [&](SQLite::Database& db) {
        SQLite::Statement update(
            db, "UPDATE symphony_roots SET title = ?, updated_at_ms = ? WHERE root_thread_id = ?");
        sqlite::bind_text(update, 1, title);
        update.bind(2, time);
        sqlite::bind_text(update, 3, thread);
        update.exec();
      });
  if (!updated) return std::unexpected(updated.error());
  auto journaled = run_step(
      pool, "Failed to append Symphony root_title_adopted event", [&](SQLite::Database& db) {
        // Keys in byte order: source, title, workspaceId.
        boost::json::object payload;
        payload["source"] = "user_message";
        payload["title"] = title;
        payload["workspaceId"] = workspace;
        append_event(db, thread, "root_title_adopted", boost::json::serialize(payload), time);
      });
  if (!journaled) return std::unexpected(journaled.error());
  auto stamped = run_step(pool, "Failed to persist Symphony store updated_at meta",
                          [&](SQLite::Database& db) { stamp_store(db, time); });
  if (!stamped) return std::unexpected(stamped.error());
  return true;
}

}  // namespace zazava::symphony
