#include "desktop/symphony/symphony_db.h"

#include <system_error>

#include <SQLiteCpp/Database.h>
#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/sqlite/migrations.h"
#include "desktop/symphony/symphony_schema.h"

namespace zazava::symphony {
namespace {

std::string display(const std::filesystem::path& path) {
  return text::to_valid_utf8(path.native());
}

}  // namespace

std::expected<SymphonyPool, std::string> open_symphony_db(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
      return std::unexpected(
          fmt::format("Failed to create {}: {}", display(path.parent_path()), error.message()));
    }
  }
  sqlite::ConnectionOptions options;
  options.path = path;
  options.on_connect = [](SQLite::Database& database) {
    database.exec("PRAGMA journal_mode = WAL");
    database.exec("PRAGMA foreign_keys = ON");
  };
  auto pool = sqlite::ConnectionPool::open(options);
  if (!pool) {
    return std::unexpected(
        fmt::format("Failed to open Symphony sqlite {}: {}", display(path), pool.error()));
  }
  auto connection = pool->acquire();
  if (!connection) {
    return std::unexpected(
        fmt::format("Failed to open Symphony sqlite {}: {}", display(path), connection.error()));
  }
  try {
    (*connection)->exec("PRAGMA foreign_keys = ON");
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Failed to enable Symphony sqlite foreign keys: {}",
                                       sqlite::describe_sqlite_error(error)));
  }
  if (auto migrated = sqlite::run_migrations(**connection, symphony_migrations()); !migrated) {
    return std::unexpected(
        fmt::format("Failed to migrate Symphony sqlite {}: {}", display(path), migrated.error()));
  }
  try {
    (*connection)->exec("PRAGMA incremental_vacuum");
  } catch (const std::exception&) {
  }
  return *std::move(pool);
}

}  // namespace zazava::symphony
