#include "desktop/app_state_db/app_state_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include "desktop/app_state_db/app_state_migrations.h"
#include "desktop/sqlite/migrations.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app_state {
namespace {

using testing::TempFolder;

// A plain connection beside the pool, as another tool or process would have.
SQLite::Database raw_connection(const std::filesystem::path& path) {
  SQLite::Database database(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5'000);
  database.exec("PRAGMA foreign_keys = ON");
  return database;
}

std::vector<std::string> column_names(SQLite::Database& database, const std::string& table) {
  SQLite::Statement info(database, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
  info.bind(1, table);
  std::vector<std::string> names;
  while (info.executeStep())
    names.push_back(info.getColumn(0).getString());
  return names;
}

std::vector<std::string> index_names(SQLite::Database& database) {
  SQLite::Statement query(database,
                          "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                          "'idx_%' ORDER BY name");
  std::vector<std::string> names;
  while (query.executeStep())
    names.push_back(query.getColumn(0).getString());
  return names;
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 0777;
}

// What a file records of its schema and its migrations, to show that an open
// changed nothing.
std::string schema_fingerprint(const std::filesystem::path& path) {
  auto database = raw_connection(path);
  std::string out = std::to_string(database.execAndGet("PRAGMA schema_version").getInt());
  SQLite::Statement record(database,
                           "SELECT version, installed_on, hex(checksum), execution_time FROM "
                           "_migrations ORDER BY version");
  while (record.executeStep()) {
    for (int i = 0; i < 4; ++i)
      out += "|" + record.getColumn(i).getString();
  }
  return out;
}

TEST(OpenAppStateDbTest, CreatesFolderChainFileAndFullSchema) {
  TempFolder root;
  const auto path = root / "data" / "ai.zazava.tolmen" / "app-state.sqlite";
  auto pool = open_app_state_db(path);
  ASSERT_TRUE(pool) << pool.error();

  EXPECT_EQ(mode_of(root / "data"), 0700u);
  EXPECT_EQ(mode_of(path.parent_path()), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);

  auto connection = pool->acquire();
  ASSERT_TRUE(connection);
  SQLite::Database& db = **connection;
  EXPECT_EQ(db.execAndGet("PRAGMA auto_vacuum").getInt(), 2);  // incremental
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  EXPECT_EQ(db.execAndGet("PRAGMA synchronous").getInt(), 1);  // normal
  EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);
  EXPECT_EQ(db.execAndGet("SELECT group_concat(version || ':' || description, ',') FROM "
                          "(SELECT * FROM _migrations ORDER BY version)")
                .getString(),
            "1:init,2:workspace threads route session profile id,3:workspace threads route model "
            "id,4:workspace threads route service tier,5:workspace threads route reasoning "
            "effort,6:thread turn telemetry,7:thread turn telemetry v2");

  EXPECT_EQ(column_names(db, "app_documents"),
            (std::vector<std::string>{"key", "value_json", "updated_at_ms"}));
  EXPECT_EQ(column_names(db, "workspace_threads"),
            (std::vector<std::string>{
                "workspace_id", "thread_id", "state", "origin", "pinned", "preferred_profile_id",
                "route_provider_id", "route_supplier_id", "real_provider_override", "access_mode",
                "first_added_at_ms", "last_opened_at_ms", "last_scanned_at_ms",
                "state_changed_at_ms", "updated_at_ms", "route_session_profile_id",
                "route_model_id", "route_service_tier", "route_reasoning_effort"}));
  EXPECT_EQ(column_names(db, "thread_turn_telemetry"),
            (std::vector<std::string>{"workspace_id",
                                      "thread_id",
                                      "turn_id",
                                      "profile_id",
                                      "provider_id",
                                      "supplier_id",
                                      "model_id",
                                      "service_tier",
                                      "status",
                                      "revision",
                                      "started_at_ms",
                                      "first_token_at_ms",
                                      "completed_at_ms",
                                      "total_latency_ms",
                                      "first_token_latency_ms",
                                      "generation_duration_ms",
                                      "generation_output_tokens",
                                      "input_tokens",
                                      "cached_input_tokens",
                                      "cache_write_input_tokens",
                                      "output_tokens",
                                      "reasoning_output_tokens",
                                      "total_tokens",
                                      "estimated_cost_usd",
                                      "has_unpriced_usage",
                                      "pricing_version",
                                      "pricing_model_ids_json",
                                      "created_at_ms",
                                      "updated_at_ms"}));
  EXPECT_EQ(column_names(db, "thread_index").size(), 11u);
  EXPECT_EQ(column_names(db, "workspaces").size(), 12u);
  EXPECT_EQ(column_names(db, "workspace_thread_discovery").size(), 4u);
  EXPECT_EQ(index_names(db),
            (std::vector<std::string>{
                "idx_thread_index_cwd_updated", "idx_thread_index_updated",
                "idx_thread_turn_telemetry_completed", "idx_thread_turn_telemetry_thread_completed",
                "idx_workspace_thread_discovery_workspace", "idx_workspace_threads_thread",
                "idx_workspace_threads_workspace_state", "idx_workspaces_pinned_created"}));
}

TEST(OpenAppStateDbTest, ReopeningAMigratedFileChangesNothing) {
  TempFolder root;
  const auto path = root / "app-state.sqlite";
  ASSERT_TRUE(open_app_state_db(path));
  const std::string before = schema_fingerprint(path);
  ASSERT_TRUE(open_app_state_db(path));
  EXPECT_EQ(schema_fingerprint(path), before);
}

TEST(OpenAppStateDbTest, UpgradesAFileAtMigrationFiveAndRebuildsTelemetry) {
  TempFolder root;
  const auto path = root / "app-state.sqlite";
  {
    auto db = raw_connection(path);
    ASSERT_TRUE(sqlite::run_migrations(db, app_state_migrations().first(5)));
  }
  ASSERT_TRUE(open_app_state_db(path));
  auto db = raw_connection(path);
  const auto columns = column_names(db, "thread_turn_telemetry");
  EXPECT_NE(std::ranges::find(columns, "revision"), columns.end());
  for (const char* gone : {"event_seq", "estimated_cost_cny", "exchange_rate"}) {
    EXPECT_EQ(std::ranges::find(columns, gone), columns.end()) << gone;
  }
}

TEST(OpenAppStateDbTest, MigrationSevenCarriesRowsAndFloorsTheirRevision) {
  TempFolder root;
  const auto path = root / "app-state.sqlite";
  {
    auto db = raw_connection(path);
    ASSERT_TRUE(sqlite::run_migrations(db, app_state_migrations().first(6)));
    db.exec(
        "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
        "updated_at_ms) VALUES ('w', 'W', '/w', '/w', 1, 1)");
    for (const auto& [turn, seq] :
         std::vector<std::pair<std::string, int>>{{"t0", 0}, {"t1", 1}, {"t5", 5}}) {
      SQLite::Statement insert(
          db,
          "INSERT INTO thread_turn_telemetry (workspace_id, thread_id, turn_id, profile_id, "
          "model_id, status, event_seq, started_at_ms, completed_at_ms, input_tokens, "
          "estimated_cost_usd, estimated_cost_cny, pricing_version, exchange_rate, created_at_ms, "
          "updated_at_ms) VALUES ('w', 'th', ?, 'p', 'm', 'completed', ?, 10, 20, 7, 0.5, 3.6, "
          "'v1', 7.2, 11, 12)");
      insert.bind(1, turn);
      insert.bind(2, seq);
      insert.exec();
    }
  }
  ASSERT_TRUE(open_app_state_db(path));
  auto db = raw_connection(path);
  SQLite::Statement rows(
      db,
      "SELECT turn_id, revision, model_id, status, started_at_ms, "
      "completed_at_ms, input_tokens, estimated_cost_usd, pricing_version, "
      "created_at_ms, updated_at_ms FROM thread_turn_telemetry ORDER BY turn_id");
  const std::vector<std::pair<std::string, int>> expected = {{"t0", 1}, {"t1", 1}, {"t5", 5}};
  for (const auto& [turn, revision] : expected) {
    ASSERT_TRUE(rows.executeStep());
    EXPECT_EQ(rows.getColumn(0).getString(), turn);
    EXPECT_EQ(rows.getColumn(1).getInt(), revision);
    EXPECT_EQ(rows.getColumn(2).getString(), "m");
    EXPECT_EQ(rows.getColumn(3).getString(), "completed");
    EXPECT_EQ(rows.getColumn(4).getInt(), 10);
    EXPECT_EQ(rows.getColumn(5).getInt(), 20);
    EXPECT_EQ(rows.getColumn(6).getInt(), 7);
    EXPECT_DOUBLE_EQ(rows.getColumn(7).getDouble(), 0.5);
    EXPECT_EQ(rows.getColumn(8).getString(), "v1");
    EXPECT_EQ(rows.getColumn(9).getInt(), 11);
    EXPECT_EQ(rows.getColumn(10).getInt(), 12);
  }
  EXPECT_FALSE(rows.executeStep());
}

TEST(OpenAppStateDbTest, RefusesAnUntrustworthyMigrationRecordAndLeavesTheFile) {
  const std::vector<std::pair<std::string, std::string>> tampering = {
      {"changed digest of 3", "UPDATE _migrations SET checksum = x'0102' WHERE version = 3"},
      {"unknown version 8",
       "INSERT INTO _migrations VALUES (8, 'later', CURRENT_TIMESTAMP, 1, x'00', 0)"},
  };
  for (const auto& [name, tamper] : tampering) {
    SCOPED_TRACE(name);
    TempFolder root;
    const auto path = root / "app-state.sqlite";
    ASSERT_TRUE(open_app_state_db(path));
    raw_connection(path).exec(tamper);
    const std::string before = schema_fingerprint(path);

    auto pool = open_app_state_db(path);
    ASSERT_FALSE(pool);
    EXPECT_TRUE(pool.error().starts_with("Failed to migrate app-state sqlite " + path.string() +
                                         ": migration "))
        << pool.error();
    EXPECT_EQ(schema_fingerprint(path), before);
  }
}

TEST(OpenAppStateDbTest, AFileInPlaceOfTheFolderFailsWithTheFolderName) {
  TempFolder root;
  std::ofstream(root / "blocker") << "not a folder";
  const auto folder = root / "blocker" / "inner";
  auto pool = open_app_state_db(folder / "app-state.sqlite");
  ASSERT_FALSE(pool);
  EXPECT_TRUE(pool.error().starts_with("Failed to create " + folder.string() + ": "))
      << pool.error();
  EXPECT_FALSE(std::filesystem::exists(root / "blocker" / "inner"));
}

TEST(OpenAppStateDbTest, ConstraintsHoldOnEveryConnection) {
  TempFolder root;
  auto pool = open_app_state_db(root / "app-state.sqlite");
  ASSERT_TRUE(pool);
  auto connection = pool->acquire();
  SQLite::Database& db = **connection;
  db.exec(
      "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
      "updated_at_ms) VALUES ('w', 'W', '/w', '/w', 1, 1);"
      "INSERT INTO thread_index (thread_id, cwd, created_at_ms, updated_at_ms, "
      "last_synced_at_ms) VALUES ('t', '/w', 1, 1, 1);"
      "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, first_added_at_ms, "
      "state_changed_at_ms, updated_at_ms) VALUES ('w', 't', 'active', 'opened', 1, 1, 1);"
      "INSERT INTO workspace_thread_discovery VALUES ('w', 't', 'provider_exact_cwd', 1);"
      "INSERT INTO thread_turn_telemetry (workspace_id, thread_id, turn_id, profile_id, status, "
      "revision, started_at_ms, created_at_ms, updated_at_ms) VALUES ('w', 't', 'u', 'p', 'x', "
      "1, 1, 1, 1);");

  const char* refused[] = {
      // foreign key
      "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, first_added_at_ms, "
      "state_changed_at_ms, updated_at_ms) VALUES ('nope', 't', 'active', 'opened', 1, 1, 1)",
      // CHECK on state and on origin
      "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, first_added_at_ms, "
      "state_changed_at_ms, updated_at_ms) VALUES ('w', 't2', 'deleted', 'opened', 1, 1, 1)",
      "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, first_added_at_ms, "
      "state_changed_at_ms, updated_at_ms) VALUES ('w', 't2', 'active', 'found', 1, 1, 1)",
      // UNIQUE normalized root
      "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
      "updated_at_ms) VALUES ('w2', 'W', '/W', '/w', 1, 1)",
  };
  for (const char* statement : refused) {
    EXPECT_THROW(db.exec(statement), SQLite::Exception) << statement;
  }

  // Every connection enforces foreign keys, so the cascade holds whichever
  // connection deletes the workspace.
  auto other = pool->acquire();
  (*other)->exec("DELETE FROM workspaces WHERE id = 'w'");
  for (const char* table :
       {"workspace_threads", "workspace_thread_discovery", "thread_turn_telemetry"}) {
    EXPECT_EQ(db.execAndGet(std::string("SELECT COUNT(*) FROM ") + table).getInt(), 0) << table;
  }
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM thread_index").getInt(), 1);
}

// The desktop program and the session broker may open a fresh file at once.
TEST(OpenAppStateDbTest, ConcurrentOpensOfAFreshFileAllSucceed) {
  for (int round = 0; round < 5; ++round) {
    TempFolder root;
    const auto path = root / "app" / "app-state.sqlite";
    std::vector<std::string> errors(4);
    std::vector<std::thread> openers;
    for (std::size_t i = 0; i < errors.size(); ++i) {
      openers.emplace_back([&, i] {
        if (auto pool = open_app_state_db(path); !pool) errors[i] = pool.error();
      });
    }
    for (auto& opener : openers)
      opener.join();
    for (const std::string& error : errors)
      EXPECT_EQ(error, "");
    EXPECT_EQ(raw_connection(path).execAndGet("SELECT COUNT(*) FROM _migrations").getInt(), 7);
  }
}

// Another process holding the write lock past the busy time-out makes the
// incremental vacuum fail; the open still succeeds.
TEST(OpenAppStateDbTest, AFailedIncrementalVacuumDoesNotFailTheOpen) {
  TempFolder root;
  const auto path = root / "app-state.sqlite";
  ASSERT_TRUE(open_app_state_db(path));
  auto holder = raw_connection(path);
  SQLite::Transaction write_lock(holder, SQLite::TransactionBehavior::IMMEDIATE);
  auto pool = open_app_state_db(path);
  EXPECT_TRUE(pool) << pool.error();
}

}  // namespace
}  // namespace zazava::app_state
