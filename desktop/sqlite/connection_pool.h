#pragma once

// A small pool of SQLite connections to one database file, shared by every
// task of a process. Callers run blocking statements on a leased connection;
// the lease returns the connection when it goes out of scope.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <SQLiteCpp/Database.h>

namespace zazava::sqlite {

struct ConnectionOptions {
  std::filesystem::path path;
  // A missing file is created, readable by the user alone.
  bool create_if_missing = true;
  unsigned file_mode = 0600;
  std::chrono::milliseconds busy_timeout{5'000};
  // Runs right after each connection opens (pragmas); may throw.
  std::function<void(SQLite::Database&)> on_connect;
  // Statements that run longer are logged as a warning (with their SQL text,
  // never their parameters).
  std::chrono::milliseconds slow_statement_threshold{1'000};
};

struct PoolOptions {
  std::size_t max_connections = 5;
  std::chrono::milliseconds acquire_timeout{30'000};
  std::chrono::milliseconds idle_timeout{10 * 60'000};
  std::chrono::milliseconds max_lifetime{30 * 60'000};
};

class ConnectionPool;

namespace detail {
struct PoolEntry;
struct PoolState;
}  // namespace detail

// Exclusive use of one connection until destroyed.
class PooledConnection {
 public:
  PooledConnection(PooledConnection&&) noexcept;
  PooledConnection& operator=(PooledConnection&&) noexcept;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection();

  SQLite::Database& operator*() const;
  SQLite::Database* operator->() const;

  // Drops the connection instead of returning it (after a failure that may
  // have left it in an unknown state).
  void discard() noexcept;

 private:
  friend class ConnectionPool;
  PooledConnection(std::shared_ptr<detail::PoolState> pool,
                   std::unique_ptr<detail::PoolEntry> entry);

  std::shared_ptr<detail::PoolState> pool_;
  std::unique_ptr<detail::PoolEntry> entry_;
};

// Cheap to copy; every copy is the same pool. The last copy (and the last
// lease) closes the connections.
class ConnectionPool {
 public:
  // Opens one connection at once, so a file that cannot be opened or created
  // fails here rather than at first use.
  static std::expected<ConnectionPool, std::string> open(ConnectionOptions connection,
                                                         PoolOptions pool = {});

  // Waits up to the acquire time-out for a free connection.
  std::expected<PooledConnection, std::string> acquire() const;

  const std::filesystem::path& path() const;

 private:
  explicit ConnectionPool(std::shared_ptr<detail::PoolState> state);
  std::shared_ptr<detail::PoolState> state_;
};

// The text of a caught SQLite (or other) failure, for error messages.
std::string describe_sqlite_error(const std::exception& error);

}  // namespace zazava::sqlite
