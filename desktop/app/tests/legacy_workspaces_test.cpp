// The one-time import carries the older workspace list, with its thread
// routes and access modes, into the workspace and thread tables.

#include <fstream>

#include <gtest/gtest.h>

#include "desktop/app/legacy_store_files.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream(path) << text;
}

TEST(LegacyWorkspaces, CarriesWorkspacesRoutesAndAccessIntoTheTables) {
  testing::TempFolder folder;
  write_text(folder / "workspaces.json",
             R"([{"id":"a","name":"A","path":"/src/a","createdAt":0},)"
             R"({"id":"b","name":"B","path":"/src/b","importedThreads":[)"
             R"({"threadId":"t1","preview":"p","cwd":"/src/b","createdAt":3,"updatedAt":4}]},)"
             R"({"id":"c","name":"C","path":"/src/c","createdAt":1700000000000}])");
  write_text(folder / "thread-routing-store.json",
             R"({"routes":[{"threadId":"t1","workspaceId":"b","providerId":"p","supplierId":"s",)"
             R"("updatedAt":5}]})");
  write_text(folder / "thread-access-store.json",
             R"({"entries":[{"threadId":" t1 ","workspaceId":"b","accessMode":" Read-Only "}]})");
  auto pool = app_state::open_app_state_db(folder / "app-state.sqlite");
  ASSERT_TRUE(pool) << pool.error();
  auto imported =
      app_state::import_legacy_json_stores_now(*pool, legacy_import_sources(*pool, folder.path()));
  ASSERT_TRUE(imported) << imported.error();

  auto workspaces = app_state::load_app_state_workspaces(*pool);
  ASSERT_TRUE(workspaces) << workspaces.error();
  ASSERT_EQ(workspaces->size(), 3u);
  EXPECT_EQ(workspaces->at("a").created_at, 1u);
  EXPECT_EQ(workspaces->at("b").created_at, 2u);
  EXPECT_EQ(workspaces->at("c").created_at, 1700000000000u);
  auto routes = app_state::load_thread_routing_store(*pool);
  ASSERT_TRUE(routes && routes->size() == 1u);
  auto access = app_state::load_thread_access_store(*pool);
  ASSERT_TRUE(access && access->size() == 1u);
  EXPECT_EQ((*access)[0].access_mode, "read-only");
}

TEST(LegacyWorkspaces, AccessStoreChecks) {
  app_state::ThreadAccessStore store;
  store.entries = {{" t1 ", " w1 ", "Read-Only", 0}, {"t1", "w1", "full-access", 5}};
  EXPECT_EQ(normalize_legacy_thread_access_store(store).error(),
            "thread `t1` 在 access store 中重复");
  store.entries[1].workspace_id = "w2";
  auto cleaned = normalize_legacy_thread_access_store(store);
  ASSERT_TRUE(cleaned) << cleaned.error();
  EXPECT_EQ(cleaned->entries[0].workspace_id, "w1");  // now is the newest time
  EXPECT_EQ(cleaned->entries[0].access_mode, "read-only");
  store.entries = {{"  ", " ", "default", 1}};
  EXPECT_EQ(normalize_legacy_thread_access_store(store).error(),
            "thread access thread_id 不能为空");
}

}  // namespace
}  // namespace zazava::app
