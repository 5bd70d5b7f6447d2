#include "desktop/app_state_db/document_store.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/sqlite/column_reader.h"

namespace zazava::app_state {
namespace {

constexpr const char* kLoadStatement =
    "SELECT key, value_json, updated_at_ms FROM app_documents WHERE key = ? LIMIT 1";
constexpr const char* kSaveStatement =
    "INSERT INTO app_documents (key, value_json, updated_at_ms) VALUES (?, ?, ?) "
    "ON CONFLICT(key) DO UPDATE SET value_json = excluded.value_json, "
    "updated_at_ms = excluded.updated_at_ms";

}  // namespace

std::string document_parse_error(std::string_view key, std::string_view cause) {
  return fmt::format("Failed to parse app-state document `{}` JSON: {}", key, cause);
}

namespace {

using LoadedText = std::expected<std::optional<std::string>, std::string>;

// Runs the load of `key` and hands its row, when there is one, to `read`.
template <class Read>
LoadedText load_document_row(const AppStatePool& pool, std::string_view key, Read read) {
  const auto read_error = [&](std::string_view cause) {
    return std::unexpected(fmt::format("Failed to read app-state document `{}`: {}", key, cause));
  };
  auto connection = pool.acquire();
  if (!connection) return read_error(connection.error());
  try {
    SQLite::Statement query(**connection, kLoadStatement);
    query.bind(1, std::string(text::trim_white_space(key)));
    if (!query.executeStep()) return std::optional<std::string>();
    return read(query);
  } catch (const std::exception& error) {
    return read_error(sqlite::describe_sqlite_error(error));
  }
}

}  // namespace

LoadedText load_app_state_document_text(const AppStatePool& pool, std::string_view key) {
  return load_document_row(pool, key, [&](SQLite::Statement& row) -> LoadedText {
    try {
      return std::optional<std::string>(sqlite::ColumnReader(row).text("value_json"));
    } catch (const sqlite::ColumnDecodeError& error) {
      return std::unexpected(
          fmt::format("Failed to decode app-state document `{}` row: {}", key, error.what()));
    }
  });
}

LoadedText load_app_state_document_bytes(const AppStatePool& pool, std::string_view key) {
  return load_document_row(pool, key, [](SQLite::Statement& row) -> LoadedText {
    const SQLite::Column column = row.getColumn("value_json");
    if (column.isNull()) return std::optional<std::string>(std::string());
    // The blob first, then its size: the order SQLite asks for.
    const auto* bytes = static_cast<const char*>(column.getBlob());
    return std::optional<std::string>(std::string(bytes, column.getBytes()));
  });
}

std::expected<void, std::string> save_app_state_document_text(const AppStatePool& pool,
                                                              std::string_view key,
                                                              std::string_view json,
                                                              std::int64_t updated_at_ms) {
  const std::string_view trimmed = text::trim_white_space(key);
  if (trimmed.empty()) return std::unexpected(std::string(kDocumentKeyRequired));
  const auto write_error = [&](std::string_view cause) {
    return std::unexpected(
        fmt::format("Failed to write app-state document `{}`: {}", trimmed, cause));
  };
  auto connection = pool.acquire();
  if (!connection) return write_error(connection.error());
  try {
    SQLite::Statement upsert(**connection, kSaveStatement);
    upsert.bind(1, std::string(trimmed));
    upsert.bind(2, std::string(json));
    upsert.bind(3, static_cast<std::int64_t>(updated_at_ms));
    upsert.exec();
    return {};
  } catch (const std::exception& error) {
    return write_error(sqlite::describe_sqlite_error(error));
  }
}

std::expected<void, std::string> save_app_documents(const AppStatePool& pool,
                                                    const std::vector<DocumentText>& documents,
                                                    std::int64_t updated_at_ms) {
  std::vector<std::string> keys;
  for (const auto& document : documents) {
    const std::string_view trimmed = text::trim_white_space(document.key);
    if (trimmed.empty()) return std::unexpected(std::string(kDocumentKeyRequired));
    keys.emplace_back(trimmed);
  }
  auto connection = pool.acquire();
  if (!connection) {
    return std::unexpected(
        fmt::format("Failed to start app-state document transaction: {}", connection.error()));
  }
  std::optional<SQLite::Transaction> transaction;
  try {
    transaction.emplace(**connection);
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Failed to start app-state document transaction: {}",
                                       sqlite::describe_sqlite_error(error)));
  }
  for (std::size_t i = 0; i < documents.size(); ++i) {
    try {
      SQLite::Statement upsert(**connection, kSaveStatement);
      upsert.bind(1, keys[i]);
      upsert.bind(2, documents[i].json);
      upsert.bind(3, static_cast<std::int64_t>(updated_at_ms));
      upsert.exec();
    } catch (const std::exception& error) {
      // The transaction rolls back when it goes: no document of the list changes.
      return std::unexpected(
          fmt::format("Failed to write app-state document `{}` in transaction: {}", keys[i],
                      sqlite::describe_sqlite_error(error)));
    }
  }
  try {
    transaction->commit();
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Failed to commit app-state document transaction: {}",
                                       sqlite::describe_sqlite_error(error)));
  }
  return {};
}

}  // namespace zazava::app_state
