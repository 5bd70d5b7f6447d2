// The workspace and thread tables: entry persistence, the start-up loads and
// listings, the route columns, scan bookkeeping, the snapshot and the
// thread-list cache rules, against a real app-state.sqlite.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "common/json/record.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/app_state_migrations.h"
#include "desktop/app_state_db/app_state_snapshot.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/thread_list_cache_rules.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/app_state_db/workspace_scan_bookkeeping.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/sqlite/migrations.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app_state {
namespace {

class WorkspaceTables : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_app_state_db(folder_.path() / "app-state.sqlite");
    ASSERT_TRUE(opened) << opened.error();
    pool_.emplace(*opened);
  }

  // A plain connection beside the pool, as another tool would have.
  SQLite::Database raw() {
    SQLite::Database database((folder_.path() / "app-state.sqlite").string(),
                              SQLite::OPEN_READWRITE, 5'000);
    database.exec("PRAGMA foreign_keys = ON");
    return database;
  }

  std::string scalar(const std::string& sql) {
    auto database = raw();
    SQLite::Statement query(database, sql);
    if (!query.executeStep()) return "<no row>";
    return query.getColumn(0).isNull() ? "<null>" : query.getColumn(0).getString();
  }

  void write(const WorkspaceEntry& entry, const std::vector<ThreadRoutingEntry>& routes = {},
             const std::vector<ThreadAccessEntry>& access = {}) {
    auto written = upsert_workspace_entry(*pool_, entry, routes, access);
    ASSERT_TRUE(written) << written.error();
  }

  static WorkspaceEntry workspace(std::string id, std::string path) {
    WorkspaceEntry entry;
    entry.id = std::move(id);
    entry.name = "Project";
    entry.path = std::move(path);
    entry.created_at = 100;
    return entry;
  }

  static ImportedThreadEntry thread(std::string id, std::uint64_t created_at = 10) {
    ImportedThreadEntry item;
    item.thread_id = std::move(id);
    item.preview = "preview of " + item.thread_id;
    item.cwd = "/src/app";
    item.created_at = created_at;
    item.updated_at = created_at + 1;
    return item;
  }

  zazava::testing::TempFolder folder_;
  std::optional<AppStatePool> pool_;
};

TEST_F(WorkspaceTables, EntryUpsertKeepsCreationAndScanTimesAndMovesUpdatedAt) {
  write(workspace("w1", "/src/app/"));
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_threads"), "0");
  EXPECT_EQ(scalar("SELECT normalized_root_path FROM workspaces"), "/src/app");
  ASSERT_TRUE(mark_workspace_exact_scan_completed(*pool_, "w1", 5));
  auto renamed = workspace("w1", "/src/app");
  renamed.name = "Renamed";
  renamed.created_at = 999;
  write(renamed);
  EXPECT_EQ(scalar("SELECT name || '|' || created_at_ms || '|' || "
                   "initial_exact_scan_completed_at_ms || '|' || last_exact_scan_at_ms FROM "
                   "workspaces"),
            "Renamed|100|5|5");
  EXPECT_NE(scalar("SELECT updated_at_ms FROM workspaces"), "5");
}

TEST_F(WorkspaceTables, EntryUpsertWritesImportedAndHiddenThreads) {
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("t1", 0), thread("both")};
  entry.imported_threads[0].name = "  Title  ";
  entry.hidden_thread_ids = {"both", "gone"};
  entry.pinned_thread_ids = {"t1", "both", "neither"};
  entry.thread_profile_preferences = {{"t1", "p1"}, {"neither", "p2"}};
  write(entry);
  EXPECT_EQ(scalar("SELECT state || '|' || origin || '|' || pinned || '|' || first_added_at_ms "
                   "|| '|' || preferred_profile_id FROM workspace_threads WHERE thread_id = 't1'"),
            "active|manual_import|1|1|p1");
  // A thread both imported and hidden ends as the hidden pass wrote it.
  EXPECT_EQ(scalar("SELECT state || '|' || pinned || '|' || (first_added_at_ms > 100) FROM "
                   "workspace_threads WHERE thread_id = 'both'"),
            "removed|0|1");
  EXPECT_EQ(scalar("SELECT state FROM workspace_threads WHERE thread_id = 'gone'"), "removed");
  // Pinned and given a profile without being imported: the row holds both.
  EXPECT_EQ(scalar("SELECT state || '|' || origin || '|' || pinned || '|' || preferred_profile_id "
                   "FROM workspace_threads WHERE thread_id = 'neither'"),
            "active|opened|1|p2");
  // A new row takes the name as given; an existing one gets it trimmed, and
  // a blank preview keeps the stored one.
  EXPECT_EQ(scalar("SELECT name FROM thread_index WHERE thread_id = 't1'"), "  Title  ");
  {
    auto database = raw();
    database.exec("UPDATE thread_index SET archived_at_ms = 7 WHERE thread_id = 't1'");
  }
  entry.imported_threads[0].preview = "";
  write(entry);
  EXPECT_EQ(scalar("SELECT name || '|' || preview || '|' || ifnull(archived_at_ms, 'none') FROM "
                   "thread_index WHERE thread_id = 't1'"),
            "Title|preview of t1|none");
}

// A thread that only a scan (or a start in this run) put in the tables is no
// imported thread of the entry; its pin and profile still reach its row, the
// rest of the row stays as the scan wrote it, and a reload brings them back.
// Taking them away again reaches the row too.
TEST_F(WorkspaceTables, PinsAndProfilesOfScannedThreadsSurviveAReload) {
  auto entry = workspace("w1", "/src/app");
  write(entry);
  ThreadIndexRecord scanned_index;
  scanned_index.thread_id = "scanned";
  scanned_index.cwd = "/src/app";
  WorkspaceThreadRecord scanned;
  scanned.workspace_id = "w1";
  scanned.thread_id = "scanned";
  scanned.state = std::string(kThreadStateActive);
  scanned.origin = std::string(kOriginInitialExactScan);
  scanned.first_added_at_ms = 50;
  scanned.last_scanned_at_ms = 60;
  scanned.state_changed_at_ms = 50;
  scanned.updated_at_ms = 60;
  ASSERT_TRUE(batch_upsert_scanned_threads(*pool_, {scanned_index}, {scanned}));

  entry.pinned_thread_ids = {"scanned"};
  entry.thread_profile_preferences = {{"scanned", "p1"}, {"started", "p2"}};
  write(entry);
  EXPECT_EQ(scalar("SELECT state || '|' || origin || '|' || pinned || '|' || preferred_profile_id "
                   "|| '|' || first_added_at_ms || '|' || last_scanned_at_ms FROM "
                   "workspace_threads WHERE thread_id = 'scanned'"),
            "active|initial_exact_scan|1|p1|50|60");
  auto reloaded = load_app_state_workspaces(*pool_);
  ASSERT_TRUE(reloaded) << reloaded.error();
  const auto& loaded = reloaded->at("w1");
  EXPECT_EQ(loaded.pinned_thread_ids, std::vector<std::string>{"scanned"});
  std::vector<std::pair<std::string, std::string>> preferences;
  for (const auto& preference : loaded.thread_profile_preferences)
    preferences.emplace_back(preference.thread_id, preference.profile_id);
  std::ranges::sort(preferences);
  EXPECT_EQ(preferences, (std::vector<std::pair<std::string, std::string>>{{"scanned", "p1"},
                                                                           {"started", "p2"}}));

  entry.pinned_thread_ids.clear();
  entry.thread_profile_preferences.clear();
  write(entry);
  reloaded = load_app_state_workspaces(*pool_);
  ASSERT_TRUE(reloaded) << reloaded.error();
  EXPECT_TRUE(reloaded->at("w1").pinned_thread_ids.empty());
  EXPECT_TRUE(reloaded->at("w1").thread_profile_preferences.empty());
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_threads WHERE state = 'active'"), "2");
}

TEST_F(WorkspaceTables, StoredRoutesSurviveAnEntryUpsertOnlyWhenReusable) {
  struct Case {
    const char* name;
    const char* provider;
    const char* supplier;
    const char* model;
    bool kept;
  };
  const Case cases[] = {
      {"provider and model without supplier", "p", nullptr, "m", true},
      {"blank supplier counts as none", "p", "  ", "m", true},
      {"a supplier needs its routing entry", "p", "s", "m", false},
      {"provider without model or effort", "p", nullptr, nullptr, false},
      {"no provider", nullptr, nullptr, "m", false},
  };
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("t1")};
  write(entry);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto database = raw();
      SQLite::Statement set(
          database,
          "UPDATE workspace_threads SET route_provider_id = ?, "
          "route_supplier_id = ?, route_model_id = ?, route_service_tier = 'fast'");
      c.provider ? set.bind(1, c.provider) : set.bind(1);
      c.supplier ? set.bind(2, c.supplier) : set.bind(2);
      c.model ? set.bind(3, c.model) : set.bind(3);
      set.exec();
    }
    write(entry);
    EXPECT_EQ(scalar("SELECT route_provider_id IS NOT NULL FROM workspace_threads"),
              c.kept ? "1" : "0");
    EXPECT_EQ(scalar("SELECT route_service_tier FROM workspace_threads"), "fast");
  }
  // A routing entry wins, and its tier replaces the stored one when it has one.
  ThreadRoutingEntry route{"t1", "w1", "p9", "s9", "sp", "m9", "high", std::nullopt, {}, 0};
  write(entry, {route});
  EXPECT_EQ(scalar("SELECT route_provider_id || route_supplier_id || route_service_tier FROM "
                   "workspace_threads"),
            "p9s9fast");
  route.service_tier = "scale";
  write(entry, {route}, {{"t1", "w1", "full-access", 3}});
  EXPECT_EQ(scalar("SELECT route_service_tier || '|' || access_mode FROM workspace_threads"),
            "scale|full-access");
}

TEST_F(WorkspaceTables, AFailedEntryUpsertLeavesNothingWritten) {
  {
    auto database = raw();
    database.exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON thread_index WHEN NEW.thread_id = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
  }
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("t1"), thread("bad")};
  auto written = upsert_workspace_entry(*pool_, entry, {}, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(),
            "Failed to upsert app-state thread index `bad`: (code: 1811) refused by test");
  EXPECT_EQ(scalar("SELECT count(*) FROM workspaces"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM thread_index"), "0");
  // Another workspace on the same folder is refused by its key.
  write(workspace("w1", "/src/app"));
  auto twin = upsert_workspace_entry(*pool_, workspace("w2", "/src/app/"), {}, {});
  ASSERT_FALSE(twin);
  EXPECT_TRUE(twin.error().starts_with("Failed to upsert workspace `w2`: ")) << twin.error();
}

TEST_F(WorkspaceTables, LoadRebuildsEntriesFromTheMembershipRows) {
  write(workspace("w1", "/src/app"));
  {
    auto database = raw();
    database.exec(
        "INSERT INTO thread_index VALUES ('b', '/b', NULL, 'Named', NULL, NULL, -5, 30, NULL, "
        "NULL, 1);"
        "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, pinned, "
        "preferred_profile_id, first_added_at_ms, state_changed_at_ms, updated_at_ms) VALUES "
        "('w1', 'b', 'active', 'opened', 0, NULL, 1, 1, 30),"
        "('w1', 'c', 'archived', 'opened', 0, NULL, 1, 1, 20),"
        "('w1', 'a', 'removed', 'opened', 2, 'p', 1, 1, 20)");
  }
  auto loaded = load_app_state_workspaces(*pool_);
  ASSERT_TRUE(loaded) << loaded.error();
  const WorkspaceEntry& entry = loaded->at("w1");
  ASSERT_EQ(entry.imported_threads.size(), 2u);
  EXPECT_EQ(entry.imported_threads[0].thread_id, "b");
  EXPECT_EQ(entry.imported_threads[0].preview, "Named");  // preview falls back to the name
  EXPECT_EQ(entry.imported_threads[0].created_at, 0u);    // a negative time reads as 0
  EXPECT_EQ(entry.imported_threads[1].thread_id, "c");    // archived is imported too
  EXPECT_EQ(entry.imported_threads[1].preview, "");       // no index row
  EXPECT_EQ(entry.hidden_thread_ids, std::vector<std::string>{"a"});
  EXPECT_EQ(entry.pinned_thread_ids, std::vector<std::string>{"a"});
  ASSERT_EQ(entry.thread_profile_preferences.size(), 1u);
  EXPECT_EQ(entry.thread_profile_preferences[0].profile_id, "p");
}

TEST_F(WorkspaceTables, AnUnreadableRowIsSkippedAndKept) {
  write(workspace("w1", "/src/a"));
  write(workspace("w2", "/src/b"));
  {
    auto database = raw();
    database.exec("UPDATE workspaces SET pinned = 'yes' WHERE id = 'w2'");
  }
  auto loaded = load_app_state_workspaces(*pool_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->size(), 1u);
  EXPECT_TRUE(loaded->contains("w1"));
  EXPECT_EQ(scalar("SELECT pinned FROM workspaces WHERE id = 'w2'"), "yes");
}

TEST_F(WorkspaceTables, RoutesAndAccessModesLoadOnlyFromCompleteRows) {
  write(workspace("w1", "/src/app"));
  {
    auto database = raw();
    database.exec(
        "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, "
        "route_provider_id, route_supplier_id, route_model_id, access_mode, first_added_at_ms, "
        "state_changed_at_ms, updated_at_ms) VALUES "
        "('w1', 'full', 'removed', 'opened', 'p', 's', NULL, 'read-only', 1, 1, 9),"
        "('w1', 'nosupplier', 'active', 'opened', 'p', NULL, 'm', NULL, 1, 1, 9),"
        "('w1', 'model-only', 'active', 'opened', NULL, NULL, 'm', NULL, 1, 1, 9)");
  }
  auto routes = load_thread_routing_store(*pool_);
  ASSERT_TRUE(routes);
  ASSERT_EQ(routes->size(), 1u);
  EXPECT_EQ((*routes)[0].thread_id, "full");
  EXPECT_EQ((*routes)[0].updated_at, 9u);
  auto access = load_thread_access_store(*pool_);
  ASSERT_TRUE(access);
  ASSERT_EQ(access->size(), 1u);
  EXPECT_EQ((*access)[0].access_mode, "read-only");
}

TEST_F(WorkspaceTables, ListingsUseTheTrimmedIdAndPutPinsFirst) {
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("old"), thread("new")};
  entry.pinned_thread_ids = {"old"};
  write(entry);
  {
    auto database = raw();
    database.exec("UPDATE workspace_threads SET updated_at_ms = 1 WHERE thread_id = 'old'");
  }
  auto records = list_workspace_thread_records(*pool_, "  w1 ");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].thread_id, "old");
  auto views = list_workspace_thread_views(*pool_, "w1");
  ASSERT_TRUE(views);
  EXPECT_EQ((*views)[1].preview, "preview of new");
  auto none = list_workspace_thread_views(*pool_, "missing");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(WorkspaceTables, RouteColumnWritersCreateOrTouchOnlyTheirColumns) {
  ASSERT_TRUE(
      set_workspace_thread_service_tier(*pool_, "w1", "t1", "x")
          .error()
          .starts_with(
              "Failed to set app-state workspace thread service tier `t1` in workspace `w1`"));
  write(workspace("w1", "/src/app"));
  auto absent = load_workspace_thread_runtime_route(*pool_, "w1", "t1");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);

  ASSERT_TRUE(set_workspace_thread_service_tier(*pool_, "  w1 ", " t1", " Fast "));
  EXPECT_EQ(scalar("SELECT state || origin || pinned || (first_added_at_ms = updated_at_ms) || "
                   "route_service_tier FROM workspace_threads"),
            "activeopened01 Fast ");
  {
    auto database = raw();
    database.exec("UPDATE workspace_threads SET state = 'removed', updated_at_ms = -3");
  }
  auto route = load_workspace_thread_runtime_route(*pool_, "w1", "t1");
  ASSERT_TRUE(route && *route);
  EXPECT_EQ((*route)->updated_at_ms, 0u);
  EXPECT_FALSE((*route)->route_provider_id);

  ASSERT_TRUE(set_workspace_thread_runtime_route(*pool_, "w1", "t1",
                                                 {"p", " ", "sp", " m ", "high", std::nullopt}));
  EXPECT_EQ(scalar("SELECT state || '|' || route_provider_id || '|' || ifnull(route_supplier_id, "
                   "'none') || '|' || route_model_id || '|' || route_service_tier FROM "
                   "workspace_threads"),
            "removed|p|none|m| Fast ");
  EXPECT_EQ(set_workspace_thread_runtime_route(
                *pool_, "w1", "t1",
                ThreadRuntimeRouteColumns{std::nullopt, std::nullopt, std::nullopt, "m",
                                          std::nullopt, std::nullopt})
                .error(),
            "provider_id is required when persisting thread runtime preferences");
  EXPECT_EQ(set_workspace_thread_runtime_route(*pool_, " ", "t1", {}).error(),
            "workspace_id and thread_id are required");
  ASSERT_TRUE(set_workspace_thread_runtime_route(*pool_, "w1", "t1", {}));
  EXPECT_EQ(scalar("SELECT route_provider_id IS NULL AND route_model_id IS NULL FROM "
                   "workspace_threads"),
            "1");
}

TEST_F(WorkspaceTables, ScanBookkeepingReplacesDiscoveryAndKeepsTheFirstCompletion) {
  write(workspace("w1", "/src/app"));
  auto status = read_initial_exact_scan_completed_at(*pool_, "w1");
  ASSERT_TRUE(status);
  EXPECT_FALSE(*status);
  ASSERT_TRUE(mark_workspace_exact_scan_completed(*pool_, " w1 ", 10));
  ASSERT_TRUE(mark_workspace_exact_scan_completed(*pool_, "w1", 20));
  EXPECT_EQ(scalar("SELECT initial_exact_scan_completed_at_ms || '|' || last_exact_scan_at_ms "
                   "FROM workspaces"),
            "10|20");
  ASSERT_TRUE(mark_workspace_subtree_scan_completed(*pool_, "w1", 30));
  EXPECT_EQ(scalar("SELECT last_subtree_scan_at_ms FROM workspaces"), "30");

  const WorkspaceThreadDiscoveryRecord row{"w1", "t1", "provider_exact_cwd", 5};
  ASSERT_TRUE(replace_workspace_thread_discovery(*pool_, "w1", {row}));
  auto duplicate = replace_workspace_thread_discovery(*pool_, "w1", {row, row});
  ASSERT_FALSE(duplicate);
  EXPECT_TRUE(duplicate.error().starts_with(
      "Failed to insert app-state discovery row `t1` for workspace `w1`: "));
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_thread_discovery"), "1");
  EXPECT_EQ(replace_workspace_thread_discovery(*pool_, "  ", {}).error(),
            "workspace_id is required for discovery replacement");
  ASSERT_TRUE(replace_workspace_thread_discovery(*pool_, "w1", {}));
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_thread_discovery"), "0");
}

TEST_F(WorkspaceTables, DeletingAWorkspaceTakesItsRowsButNotTheThreadIndex) {
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("t1")};
  write(entry);
  ASSERT_TRUE(
      replace_workspace_thread_discovery(*pool_, "w1", {{"w1", "t1", "provider_exact_cwd", 1}}));
  ASSERT_TRUE(delete_app_state_workspace(*pool_, "w1"));
  ASSERT_TRUE(delete_app_state_workspace(*pool_, "w1"));
  EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM workspace_threads) + (SELECT count(*) FROM "
                   "workspace_thread_discovery)"),
            "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM thread_index"), "1");
}

TEST_F(WorkspaceTables, SnapshotExportsTablesAndAskedDocuments) {
  write(workspace("w2", "/src/b"));
  write(workspace("w1", "/src/a"));
  ASSERT_TRUE(save_app_state_document_text(*pool_, "app_settings", "{\"a\":1}", -4));
  auto snapshot = export_app_state_snapshot(*pool_, {"  app_settings ", " ", "missing"});
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->workspaces.size(), 2u);
  EXPECT_EQ(snapshot->workspaces[0].id, "w1");  // equal creation times: by id
  ASSERT_EQ(snapshot->documents.size(), 1u);
  EXPECT_EQ(snapshot->documents[0].key, "app_settings");
  EXPECT_EQ(snapshot->documents[0].updated_at_ms, 0);

  ASSERT_TRUE(save_app_state_document_text(*pool_, "broken", "{not json", 1));
  auto broken = export_app_state_snapshot(*pool_, {"broken"});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("Failed to parse exported app-state document `broken`: "));
}

// A file last opened by a build that knew only the first migration: the
// later ones add their columns and tables around the rows it holds, and the
// loads and writers of today read and extend those rows.
TEST(WorkspaceTablesUpgrade, RowsOfTheFirstSchemaSurviveTheLaterMigrations) {
  zazava::testing::TempFolder folder;
  const auto path = folder.path() / "app-state.sqlite";
  {
    SQLite::Database database(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 5'000);
    database.exec("PRAGMA foreign_keys = ON");
    ASSERT_TRUE(sqlite::run_migrations(database, app_state_migrations().first(1)));
    database.exec(
        "INSERT INTO app_documents VALUES ('provider_store', "
        "'{\"providers\":[],\"activeId\":null}', 7);"
        "INSERT INTO workspaces VALUES ('w1', 'Old', '/src/old', '/src/old', 1, '/bin/codex', "
        "'p1', 40, 41, NULL, 5, 6);"
        "INSERT INTO thread_index VALUES ('t1', '/src/old', '/r/t1.jsonl', 'Title', 'hello', "
        "'openai', 10, 20, NULL, NULL, 21);"
        "INSERT INTO workspace_threads VALUES ('w1', 't1', 'active', 'manual_import', 1, 'p1', "
        "'prov', 'sup', NULL, 'full-access', 11, NULL, NULL, 12, 13);"
        "INSERT INTO workspace_thread_discovery VALUES ('w1', 't1', 'provider_exact_cwd', 14)");
  }

  auto pool = open_app_state_db(path);
  ASSERT_TRUE(pool) << pool.error();

  auto workspaces = load_app_state_workspaces(*pool);
  ASSERT_TRUE(workspaces) << workspaces.error();
  ASSERT_TRUE(workspaces->contains("w1"));
  const WorkspaceEntry& entry = workspaces->at("w1");
  EXPECT_EQ(entry.name, "Old");
  EXPECT_TRUE(entry.pinned);
  EXPECT_EQ(entry.codex_bin, "/bin/codex");
  EXPECT_EQ(entry.default_profile_id, "p1");
  ASSERT_EQ(entry.imported_threads.size(), 1u);
  EXPECT_EQ(entry.imported_threads[0].preview, "hello");
  EXPECT_EQ(entry.imported_threads[0].path, "/r/t1.jsonl");
  EXPECT_EQ(entry.pinned_thread_ids, std::vector<std::string>{"t1"});
  ASSERT_EQ(entry.thread_profile_preferences.size(), 1u);

  auto routes = load_thread_routing_store(*pool);
  ASSERT_TRUE(routes) << routes.error();
  ASSERT_EQ(routes->size(), 1u);
  EXPECT_EQ((*routes)[0].provider_id, "prov");
  EXPECT_EQ((*routes)[0].supplier_id, "sup");
  EXPECT_EQ((*routes)[0].session_profile_id, std::nullopt);  // a column of migration 2
  EXPECT_EQ((*routes)[0].service_tier, std::nullopt);        // a column of migration 4
  auto access = load_thread_access_store(*pool);
  ASSERT_TRUE(access) << access.error();
  ASSERT_EQ(access->size(), 1u);
  EXPECT_EQ((*access)[0].access_mode, "full-access");

  auto snapshot = export_app_state_snapshot(*pool, {"provider_store"});
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_EQ(snapshot->workspaces.size(), 1u);
  EXPECT_EQ(snapshot->workspaces[0].last_exact_scan_at_ms, 41u);
  ASSERT_EQ(snapshot->documents.size(), 1u);
  EXPECT_EQ(snapshot->documents[0].updated_at_ms, 7);

  // The columns added later take writes beside the old values.
  ASSERT_TRUE(set_workspace_thread_service_tier(*pool, "w1", "t1", std::string("fast")));
  auto stored = load_workspace_thread_runtime_route(*pool, "w1", "t1");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->route_provider_id, "prov");
  EXPECT_EQ(load_workspace_thread_service_tier(*pool, "w1", "t1").value(), "fast");
}

TEST(AppWorkspaceRecordJson, ObjectAndArrayFormsAndTheirErrors) {
  const std::string object =
      R"({"id":"w","name":"n","rootPath":"/r","normalizedRootPath":"/r","pinned":true,)"
      R"("createdAtMs":1,"updatedAtMs":2,"extra":[1]})";
  auto from_object = json::from_json<AppWorkspaceRecord>(object);
  ASSERT_TRUE(from_object) << from_object.error();
  EXPECT_FALSE(from_object->codex_bin);
  auto from_array = json::from_json<AppWorkspaceRecord>(
      R"(["w","n","/r","/r",true,null,null,null,null,null,1,2])");
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, *from_object);
  EXPECT_NE(json::to_json(*from_object).find("\"codexBin\":null"), std::string::npos);

  auto short_array = json::from_json<AppWorkspaceRecord>(R"(["w","n","/r","/r",true])");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().find("struct AppWorkspaceRecord with 12 elements"),
            std::string::npos);
  auto no_pinned = json::from_json<AppWorkspaceRecord>(
      R"({"id":"w","name":"n","rootPath":"/r","normalizedRootPath":"/r","createdAtMs":1,"updatedAtMs":2})");
  ASSERT_FALSE(no_pinned);
  EXPECT_NE(no_pinned.error().find("pinned"), std::string::npos);
  EXPECT_FALSE(json::from_json<AppWorkspaceRecord>(
      R"({"id":"w","name":"n","rootPath":"/r","normalizedRootPath":"/r","pinned":false,"createdAtMs":-5,"updatedAtMs":2})"));
}

TEST(WorkspacePaths, DisplayFormKeyAndName) {
  struct Case {
    std::string input, display, key, name;
  };
  const Case cases[] = {
      {"  /home/me/proj///  ", "/home/me/proj///", "/home/me/proj", "proj"},
      {"/home/me/Proj", "/home/me/Proj", "/home/me/Proj", "Proj"},  // case is kept
      {R"(\\?\UNC\srv\share)", R"(\\srv\share)", R"(\\srv\share)", R"(\\srv\share)"},
      {R"(\\?\)", "", "", "Workspace"},
      {R"(\\?\unc\x)", R"(unc\x)", R"(unc\x)", R"(unc\x)"},
      {"/", "/", "", "Workspace"},
      {"/src/my-app/.", "/src/my-app/.", "/src/my-app/.", "my-app"},
      {"/src/..", "/src/..", "/src/..", "Workspace"},
      {" \u3000", "", "", "Workspace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(strip_verbatim_path_prefix(c.input), c.display);
    EXPECT_EQ(normalize_path_key(c.input), c.key);
    EXPECT_EQ(workspace_name_from_path(c.input), c.name);
  }
  EXPECT_TRUE(path_key_is_strictly_inside("/src/app", "/src/app/web/"));
  EXPECT_FALSE(path_key_is_strictly_inside("/src/app", "/src/app2"));
  EXPECT_FALSE(path_key_is_strictly_inside("/src/app/", "/src/app"));
  EXPECT_FALSE(path_key_is_strictly_inside("/src/app", "/src/App/web"));
}

ThreadListCacheThread cached(std::string id, std::uint64_t updated_at) {
  ThreadListCacheThread thread;
  thread.id = std::move(id);
  thread.preview = "p";
  thread.status_type = "idle";
  thread.updated_at = updated_at;
  return thread;
}

TEST(ThreadListCacheNormalization, CleansCapsAndOrders) {
  ThreadListCacheStore store;
  ThreadListCacheEntry entry{" w1 ", 5, {}};
  auto first = cached("t1", 1);
  first.last_message_role = " user ";
  first.name = "  ";
  first.model_id = " m ";
  first.cwd = R"(  \\?\C:\x )";
  auto system_role = cached(" t1 ", 9);
  auto blank = cached("  ", 9);
  auto other = cached("t2", 1);
  other.last_message_role = "User";
  entry.threads = {first, system_role, blank, other};
  store.entries = {entry, {"w2", 7, {}}};
  auto normalized = normalize_thread_list_cache(store);
  ASSERT_TRUE(normalized) << normalized.error();
  ASSERT_EQ(normalized->entries.size(), 2u);
  EXPECT_EQ(normalized->entries[0].workspace_id, "w2");  // newest first, kept though empty
  const auto& threads = normalized->entries[1].threads;
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[0].id, "t1");  // equal times keep input order
  EXPECT_EQ(threads[0].last_message_role, "user");
  EXPECT_FALSE(threads[0].name);
  EXPECT_EQ(threads[0].model_id, " m ");
  EXPECT_EQ(threads[0].cwd, R"(C:\x)");
  EXPECT_FALSE(threads[1].last_message_role);

  store.entries = {{"w1", 1, {}}, {" w1", 2, {}}};
  EXPECT_EQ(normalize_thread_list_cache(store).error(),
            "thread list cache 存在重复 workspace_id: w1");
  store.entries = {{"\u3000", 1, {}}};
  EXPECT_EQ(normalize_thread_list_cache(store).error(), "thread list cache workspace_id 不能为空");

  ThreadListCacheEntry many{"w", 0, {}};
  for (std::uint64_t i = 0; i < 250; ++i)
    many.threads.push_back(cached("t" + std::to_string(i), i));
  store.entries.assign(1, many);
  for (int i = 0; i < 129; ++i)
    store.entries.push_back({"e" + std::to_string(i), 0, {}});
  store.entries.push_back({"  ", 0, {}});  // beyond the cap: never checked
  auto capped = normalize_thread_list_cache(store);
  ASSERT_TRUE(capped) << capped.error();
  EXPECT_EQ(capped->entries.size(), 128u);
  EXPECT_EQ(capped->entries[0].threads.size(), 200u);
  EXPECT_EQ(capped->entries[0].threads.front().updated_at, 199u);  // the first 200 of the input
}

TEST_F(WorkspaceTables, CacheRebuildMergesBaseThreadsWithTheTables) {
  auto entry = workspace("w1", "/src/app");
  entry.imported_threads = {thread("active", 50), thread("symphony-child", 60)};
  entry.hidden_thread_ids = {"removed"};
  write(entry);
  {
    auto database = raw();
    database.exec(
        "INSERT INTO workspace_threads (workspace_id, thread_id, state, origin, "
        "first_added_at_ms, state_changed_at_ms, updated_at_ms) VALUES "
        "('w1', 'no-index', 'active', 'opened', 3, 3, 52),"
        "('w1', 'archived', 'archived', 'opened', 3, 3, 4)");
  }
  auto with_counts = cached("active", 10);
  with_counts.message_count = 7;
  ThreadListCacheEntry base{
      "w1",
      1000,
      {with_counts, cached("removed", 5), cached("archived", 4), cached("symphony-child", 3)}};
  auto rebuilt = load_workspace_thread_cache_views(*pool_, {"w1", "w-empty"}, {"symphony-child"},
                                                   {base, {"unknown", 1, {cached("x", 1)}}});
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  ASSERT_EQ(rebuilt->entries.size(), 1u);
  const auto& result = rebuilt->entries[0];
  EXPECT_EQ(result.updated_at, 1000u);
  std::vector<std::string> ids;
  for (const auto& item : result.threads)
    ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"no-index", "active", "archived"}));
  EXPECT_EQ(result.threads[0].preview, "未命名线程");
  EXPECT_EQ(result.threads[0].created_at, 3u);
  EXPECT_EQ(result.threads[1].message_count, 0u);  // the table row replaced the base thread
  EXPECT_EQ(result.threads[1].status_type, "notLoaded");
  EXPECT_TRUE(result.threads[1].imported);
}

}  // namespace
}  // namespace zazava::app_state
