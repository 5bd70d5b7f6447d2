#include "desktop/sqlite/migrations.h"

#include <array>
#include <thread>
#include <vector>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::sqlite {
namespace {

constexpr std::array<Migration, 3> kMigrations = {{
    {1, "create", "CREATE TABLE items (id TEXT PRIMARY KEY);"},
    {2, "add name", "ALTER TABLE items ADD COLUMN name TEXT;"},
    {3, "add size", "ALTER TABLE items ADD COLUMN size INTEGER;"},
}};

SQLite::Database open_database(const std::filesystem::path& path) {
  SQLite::Database database(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5'000);
  database.exec("PRAGMA journal_mode = WAL");
  return database;
}

int schema_version(SQLite::Database& database) {
  return database.execAndGet("PRAGMA schema_version").getInt();
}

TEST(MigrationsTest, AppliesEachMigrationOnceAndRecordsItsDigest) {
  testing::TempFolder folder;
  auto database = open_database(folder / "db.sqlite");
  ASSERT_TRUE(run_migrations(database, kMigrations));
  database.exec("INSERT INTO items (id, name, size) VALUES ('a', 'b', 1)");

  SQLite::Statement record(database,
                           "SELECT version, description, success, checksum, execution_time "
                           "FROM _migrations ORDER BY version");
  for (const Migration& migration : kMigrations) {
    ASSERT_TRUE(record.executeStep());
    EXPECT_EQ(record.getColumn(0).getInt64(), migration.version);
    EXPECT_EQ(record.getColumn(1).getString(), migration.description);
    EXPECT_EQ(record.getColumn(2).getInt(), 1);
    EXPECT_EQ(record.getColumn(3).getString(), sha384(migration.sql));
    EXPECT_GE(record.getColumn(4).getInt64(), 0);
  }
  EXPECT_EQ(sha384("").size(), 48u);

  const int before = schema_version(database);
  ASSERT_TRUE(run_migrations(database, kMigrations));
  EXPECT_EQ(schema_version(database), before);
}

TEST(MigrationsTest, RefusesARecordItCannotTrust) {
  struct Case {
    const char* name;
    const char* tamper;
    const char* expected;
  };
  const Case cases[] = {
      {"changed", "UPDATE _migrations SET checksum = x'00' WHERE version = 2",
       "migration 2 was previously applied but has been modified"},
      {"unknown", "INSERT INTO _migrations VALUES (8, 'future', CURRENT_TIMESTAMP, 1, x'00', 1)",
       "migration 8 was previously applied but is missing in the resolved migrations"},
      {"partial", "UPDATE _migrations SET success = 0 WHERE version = 1",
       "migration 1 is partially applied; fix and remove row from `_migrations` table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    auto database = open_database(folder / "db.sqlite");
    ASSERT_TRUE(run_migrations(database, std::span(kMigrations).first(2)));
    database.exec(c.tamper);
    const int before = schema_version(database);

    const auto result = run_migrations(database, kMigrations);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
    EXPECT_EQ(schema_version(database), before) << "migration 3 must not run";
  }
}

TEST(MigrationsTest, AFailingMigrationRollsBackAndKeepsTheEarlierOnes) {
  testing::TempFolder folder;
  auto database = open_database(folder / "db.sqlite");
  const std::array<Migration, 2> migrations = {{
      {1, "create", "CREATE TABLE items (id TEXT);"},
      {2, "broken", "CREATE TABLE half (x INTEGER); ALTER TABLE missing ADD COLUMN y TEXT;"},
  }};
  const auto result = run_migrations(database, migrations);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("while executing migration 2: "), std::string::npos)
      << result.error();
  EXPECT_NE(result.error().find("no such table: missing"), std::string::npos) << result.error();
  EXPECT_TRUE(database.tableExists("items"));
  EXPECT_FALSE(database.tableExists("half"));
  EXPECT_EQ(database.execAndGet("SELECT COUNT(*) FROM _migrations").getInt(), 1);
}

// The desktop program and the session broker may open a fresh file at the
// same moment; the loser of the race must see the winner's work as applied
// instead of running ALTER TABLE a second time.
TEST(MigrationsTest, ConcurrentRunsOnOneFileBothSucceed) {
  for (int round = 0; round < 10; ++round) {
    testing::TempFolder folder;
    { open_database(folder / "db.sqlite"); }
    std::vector<std::string> errors(4);
    std::vector<std::thread> runners;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      runners.emplace_back([&, i] {
        auto database = open_database(folder / "db.sqlite");
        if (auto result = run_migrations(database, kMigrations); !result)
          errors[i] = result.error();
      });
    }
    for (auto& runner : runners)
      runner.join();
    for (const std::string& error : errors)
      EXPECT_EQ(error, "");
    auto database = open_database(folder / "db.sqlite");
    EXPECT_EQ(database.execAndGet("SELECT COUNT(*) FROM _migrations").getInt(), 3);
  }
}

}  // namespace
}  // namespace zazava::sqlite
