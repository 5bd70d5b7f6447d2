#include "desktop/sqlite/connection_pool.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"

namespace zazava::sqlite {

using Clock = std::chrono::steady_clock;

namespace detail {

struct PoolEntry {
  std::unique_ptr<SQLite::Database> database;
  Clock::time_point created_at;
  Clock::time_point returned_at;
};

struct PoolState {
  ConnectionOptions connection;
  PoolOptions pool;
  std::mutex mutex;
  std::condition_variable returned;
  std::vector<std::unique_ptr<PoolEntry>> idle;
  std::size_t open_count = 0;  // idle plus leased plus being opened

  void give_back(std::unique_ptr<PoolEntry> entry, bool keep);
};

}  // namespace detail

using detail::PoolEntry;
using detail::PoolState;

namespace {

constexpr const char* kLogTarget = "zazava_lib::sqlite";

int log_slow_statement(unsigned event, void* context, void* statement, void* elapsed) {
  if (event != SQLITE_TRACE_PROFILE) return 0;
  const auto threshold = *static_cast<const std::chrono::milliseconds*>(context);
  const auto nanoseconds = *static_cast<const sqlite3_int64*>(elapsed);
  const auto elapsed_ms = nanoseconds / 1'000'000;
  if (elapsed_ms >= threshold.count()) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    log::logger(kLogTarget)
        ->warn("[zazava sqlite] slow statement elapsed_ms={} sql={}", elapsed_ms,
               sql != nullptr ? sql : "");
  }
  return 0;
}

// SQLite creates a missing file with the process umask; create it first so
// that it is the user's alone from the start. The -wal and -shm files take
// the database file's mode.
std::expected<void, std::string> create_private_file(const ConnectionOptions& options) {
  const int fd = ::open(options.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(options.file_mode));
  if (fd >= 0) {
    ::fchmod(fd, static_cast<mode_t>(options.file_mode));
    ::close(fd);
    return {};
  }
  if (errno == EEXIST) return {};
  return std::unexpected(fmt::format("unable to open database file: {}", std::strerror(errno)));
}

std::expected<std::unique_ptr<PoolEntry>, std::string> open_connection(
    const ConnectionOptions& options) {
  try {
    int flags = SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX;
    if (options.create_if_missing) flags |= SQLite::OPEN_CREATE;
    auto database = std::make_unique<SQLite::Database>(
        options.path.string(), flags, static_cast<int>(options.busy_timeout.count()));
    if (options.on_connect) options.on_connect(*database);
    sqlite3_trace_v2(database->getHandle(), SQLITE_TRACE_PROFILE, &log_slow_statement,
                     const_cast<std::chrono::milliseconds*>(&options.slow_statement_threshold));
    auto entry = std::make_unique<PoolEntry>();
    entry->database = std::move(database);
    entry->created_at = Clock::now();
    entry->returned_at = entry->created_at;
    return entry;
  } catch (const std::exception& error) {
    return std::unexpected(describe_sqlite_error(error));
  }
}

// A cheap round trip that fails on a connection that can no longer be used.
bool still_usable(SQLite::Database& database) {
  return sqlite3_exec(database.getHandle(), "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

void PoolState::give_back(std::unique_ptr<PoolEntry> entry, bool keep) {
  {
    std::lock_guard lock(mutex);
    const auto now = Clock::now();
    if (keep && now - entry->created_at < pool.max_lifetime) {
      entry->returned_at = now;
      idle.push_back(std::move(entry));
    } else {
      --open_count;
    }
  }
  entry.reset();  // closes outside the lock when not kept
  returned.notify_one();
}

PooledConnection::PooledConnection(std::shared_ptr<PoolState> pool,
                                   std::unique_ptr<PoolEntry> entry)
    : pool_(std::move(pool)), entry_(std::move(entry)) {}

PooledConnection::PooledConnection(PooledConnection&&) noexcept = default;

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
  if (this != &other) {
    if (entry_) pool_->give_back(std::move(entry_), true);
    pool_ = std::move(other.pool_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

PooledConnection::~PooledConnection() {
  if (entry_) pool_->give_back(std::move(entry_), true);
}

SQLite::Database& PooledConnection::operator*() const {
  return *entry_->database;
}
SQLite::Database* PooledConnection::operator->() const {
  return entry_->database.get();
}

void PooledConnection::discard() noexcept {
  if (entry_) pool_->give_back(std::move(entry_), false);
}

ConnectionPool::ConnectionPool(std::shared_ptr<PoolState> state) : state_(std::move(state)) {}

std::expected<ConnectionPool, std::string> ConnectionPool::open(ConnectionOptions connection,
                                                                PoolOptions pool) {
  if (connection.create_if_missing) {
    if (auto created = create_private_file(connection); !created) {
      return std::unexpected(created.error());
    }
  }
  auto state = std::make_shared<PoolState>();
  state->connection = std::move(connection);
  state->pool = pool;
  auto first = open_connection(state->connection);
  if (!first) return std::unexpected(first.error());
  state->open_count = 1;
  state->idle.push_back(std::move(*first));
  return ConnectionPool(std::move(state));
}

std::expected<PooledConnection, std::string> ConnectionPool::acquire() const {
  PoolState& state = *state_;
  const auto deadline = Clock::now() + state.pool.acquire_timeout;
  std::unique_lock lock(state.mutex);
  while (true) {
    // Close connections that sat idle or lived too long before reusing any.
    const auto now = Clock::now();
    std::erase_if(state.idle, [&](const std::unique_ptr<PoolEntry>& entry) {
      const bool expired = now - entry->returned_at >= state.pool.idle_timeout ||
                           now - entry->created_at >= state.pool.max_lifetime;
      if (expired) --state.open_count;
      return expired;
    });
    if (!state.idle.empty()) {
      auto entry = std::move(state.idle.back());
      state.idle.pop_back();
      lock.unlock();
      if (still_usable(*entry->database)) return PooledConnection(state_, std::move(entry));
      state.give_back(std::move(entry), false);
      lock.lock();
      continue;
    }
    if (state.open_count < state.pool.max_connections) {
      ++state.open_count;
      lock.unlock();
      auto opened = open_connection(state.connection);
      if (!opened) {
        state.give_back(nullptr, false);
        return std::unexpected(opened.error());
      }
      return PooledConnection(state_, std::move(*opened));
    }
    if (state.returned.wait_until(lock, deadline) == std::cv_status::timeout &&
        state.idle.empty() && state.open_count >= state.pool.max_connections) {
      return std::unexpected(std::string("pool timed out while waiting for an open connection"));
    }
  }
}

const std::filesystem::path& ConnectionPool::path() const {
  return state_->connection.path;
}

std::string describe_sqlite_error(const std::exception& error) {
  if (const auto* sqlite_error = dynamic_cast<const SQLite::Exception*>(&error)) {
    return fmt::format("(code: {}) {}", sqlite_error->getExtendedErrorCode(),
                       text::to_valid_utf8(sqlite_error->what()));
  }
  return text::to_valid_utf8(error.what());
}

}  // namespace zazava::sqlite
