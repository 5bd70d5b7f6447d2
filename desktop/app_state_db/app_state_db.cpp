#include "desktop/app_state_db/app_state_db.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/app_state_migrations.h"

namespace zazava::app_state {
namespace {

constexpr int kAutoVacuumIncremental = 2;
constexpr std::chrono::seconds kBusyTimeout{5};
constexpr std::chrono::milliseconds kBusyRetryPause{10};

// Paths in messages are shown whole, with bytes that are not UTF-8 as U+FFFD.
std::string display(const std::filesystem::path& path) {
  return text::to_valid_utf8(path.native());
}

// mkdir -p; the folders it creates (the app data folder among them) are the
// user's alone.
std::expected<void, std::string> create_folder_chain(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return std::unexpected(
        fmt::format("Failed to create {}: {}", display(folder), std::strerror(errno)));
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(
        fmt::format("Failed to create {}: {}", display(folder), std::strerror(ENOTDIR)));
  }
  return {};
}

// Switching a fresh file to WAL (or setting auto-vacuum) needs the file's
// exclusive lock. When several connections open a fresh file at once, SQLite
// may answer SQLITE_BUSY at once instead of waiting through the busy handler,
// so these statements retry until the busy time-out runs out.
void exec_retrying_while_busy(SQLite::Database& database, const char* sql,
                              std::chrono::steady_clock::time_point deadline) {
  while (true) {
    try {
      database.exec(sql);
      return;
    } catch (const SQLite::Exception& error) {
      const bool busy = (error.getErrorCode() & 0xff) == SQLITE_BUSY;
      if (!busy || std::chrono::steady_clock::now() >= deadline) throw;
    }
    std::this_thread::sleep_for(kBusyRetryPause);
  }
}

sqlite::ConnectionOptions connection_options(const std::filesystem::path& path) {
  sqlite::ConnectionOptions options;
  options.path = path;
  options.busy_timeout = kBusyTimeout;
  options.on_connect = [](SQLite::Database& database) {
    // Auto-vacuum comes first: it only takes effect before the first table is
    // created. Setting it takes the write lock even when nothing changes, so
    // a file that already has it is left alone; otherwise every new pooled
    // connection would contend with the other process for the lock.
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    if (database.execAndGet("PRAGMA auto_vacuum").getInt() != kAutoVacuumIncremental) {
      exec_retrying_while_busy(database, "PRAGMA auto_vacuum = INCREMENTAL", deadline);
    }
    exec_retrying_while_busy(database, "PRAGMA journal_mode = WAL", deadline);
    database.exec("PRAGMA foreign_keys = ON");
    database.exec("PRAGMA synchronous = NORMAL");
  };
  return options;
}

}  // namespace

std::expected<AppStatePool, std::string> open_app_state_db(const std::filesystem::path& path) {
  if (path.has_parent_path()) {
    if (auto created = create_folder_chain(path.parent_path()); !created) {
      return std::unexpected(created.error());
    }
  }
  auto pool = sqlite::ConnectionPool::open(connection_options(path));
  if (!pool) {
    return std::unexpected(
        fmt::format("Failed to open app-state sqlite {}: {}", display(path), pool.error()));
  }
  auto connection = pool->acquire();
  if (!connection) {
    return std::unexpected(
        fmt::format("Failed to open app-state sqlite {}: {}", display(path), connection.error()));
  }
  try {
    (*connection)->exec("PRAGMA foreign_keys = ON");
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("Failed to enable app-state sqlite foreign keys: {}",
                                       sqlite::describe_sqlite_error(error)));
  }
  if (auto migrated = sqlite::run_migrations(**connection, app_state_migrations()); !migrated) {
    return std::unexpected(
        fmt::format("Failed to migrate app-state sqlite {}: {}", display(path), migrated.error()));
  }
  try {
    // Hands the pages freed by deletions back to the file system; a busy file
    // simply keeps them until the next open.
    (*connection)->exec("PRAGMA incremental_vacuum");
  } catch (const std::exception&) {
  }
  return *std::move(pool);
}

}  // namespace zazava::app_state
