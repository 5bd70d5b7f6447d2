#include "desktop/sqlite/connection_pool.h"

#include <sys/stat.h>

#include <future>
#include <thread>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::sqlite {
namespace {

ConnectionOptions options_for(const std::filesystem::path& path) {
  ConnectionOptions options;
  options.path = path;
  options.on_connect = [](SQLite::Database& database) {
    database.exec("PRAGMA journal_mode = WAL");
    database.exec("PRAGMA foreign_keys = ON");
  };
  return options;
}

unsigned file_mode(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

TEST(ConnectionPoolTest, CreatesAPrivateFileAndAppliesPragmasToEveryConnection) {
  testing::TempFolder folder;
  auto pool = ConnectionPool::open(options_for(folder / "db.sqlite"));
  ASSERT_TRUE(pool) << pool.error();
  auto first = pool->acquire();
  auto second = pool->acquire();
  ASSERT_TRUE(first && second);
  for (auto* connection : {&*first, &*second}) {
    EXPECT_EQ((*connection)->execAndGet("PRAGMA foreign_keys").getInt(), 1);
    EXPECT_EQ((*connection)->execAndGet("PRAGMA journal_mode").getString(), "wal");
  }
  (*first)->exec("CREATE TABLE t (x INTEGER)");
  EXPECT_EQ(file_mode(folder / "db.sqlite"), 0600u);
  EXPECT_EQ(file_mode(folder / "db.sqlite-wal"), 0600u);
}

TEST(ConnectionPoolTest, AFileThatCannotBeOpenedFailsAtOnce) {
  testing::TempFolder folder;
  auto pool = ConnectionPool::open(options_for(folder / "missing-folder" / "db.sqlite"));
  ASSERT_FALSE(pool);
  EXPECT_NE(pool.error().find("unable to open database file"), std::string::npos) << pool.error();
}

TEST(ConnectionPoolTest, WaitsForAFreeConnectionUpToTheTimeOut) {
  testing::TempFolder folder;
  PoolOptions limits;
  limits.max_connections = 2;
  limits.acquire_timeout = std::chrono::milliseconds(200);
  auto pool = ConnectionPool::open(options_for(folder / "db.sqlite"), limits);
  ASSERT_TRUE(pool);
  auto first = pool->acquire();
  auto second = pool->acquire();
  ASSERT_TRUE(first && second);

  auto third = pool->acquire();
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error(), "pool timed out while waiting for an open connection");

  // A connection given back while a caller waits goes to that caller.
  auto waiting = std::async(std::launch::async, [&] { return pool->acquire().has_value(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  { auto release = std::move(*first); }
  EXPECT_TRUE(waiting.get());
}

TEST(ConnectionPoolTest, ADiscardedConnectionFreesItsPlace) {
  testing::TempFolder folder;
  PoolOptions limits;
  limits.max_connections = 1;
  limits.acquire_timeout = std::chrono::milliseconds(100);
  auto pool = ConnectionPool::open(options_for(folder / "db.sqlite"), limits);
  ASSERT_TRUE(pool);
  auto only = pool->acquire();
  ASSERT_TRUE(only);
  only->discard();
  EXPECT_TRUE(pool->acquire());
}

}  // namespace
}  // namespace zazava::sqlite
