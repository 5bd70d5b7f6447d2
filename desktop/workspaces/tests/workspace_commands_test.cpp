// The workspace commands on their stores and the app-state tables, without
// an agent: listing, renaming, pinning, removing, hiding threads, the
// thread-list cache and the runtime preference of a thread.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <fstream>

#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/workspace_scan_bookkeeping.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/workspaces/tests/workspace_test_support.h"
#include "desktop/workspaces/workspace_command_wiring.h"

namespace zazava::workspaces {
namespace {

using app_state::WorkspaceEntry;

class WorkspaceCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspaces_ =
        std::make_shared<Workspaces>(runtime_.executor(), runtime_.blocking, stores_.refs(),
                                     std::shared_ptr<agent::AgentSessions>(), events_);
  }

  WorkspaceEntry add_stored(std::string id, std::string name, std::uint64_t created_at,
                            bool pinned = false) {
    WorkspaceEntry entry;
    entry.id = id;
    entry.name = std::move(name);
    entry.path = "/src/" + id;
    entry.created_at = created_at;
    entry.pinned = pinned;
    EXPECT_TRUE(app_state::upsert_workspace_entry(stores_.db, entry, {}, {}));
    stores_.workspaces.lock()->emplace(id, entry);
    return entry;
  }

  void sql(const std::string& statement) {
    SQLite::Database database((dir_.path() / "app-state.sqlite").string(), SQLite::OPEN_READWRITE);
    database.exec(statement);
  }
  std::string scalar(const std::string& query_text) {
    SQLite::Database database((dir_.path() / "app-state.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement query(database, query_text);
    if (!query.executeStep()) return "<no row>";
    return query.getColumn(0).isNull() ? "<null>" : query.getColumn(0).getString();
  }

  zazava::testing::TempDir dir_{"workspace-commands"};
  testing::Runtime runtime_;
  testing::StateStores stores_{dir_.path()};
  testing::EventRecorder events_;
  std::shared_ptr<Workspaces> workspaces_;
};

TEST_F(WorkspaceCommandsTest, ListsPinnedFirstThenOldestThenByLowerCaseName) {
  add_stored("a", "alpha", 5);
  add_stored("z", "Zeta", 9, true);
  add_stored("b", "beta", 9, true);
  add_stored("__zazava_internal_x", "ab", 5);
  std::vector<std::string> order;
  for (const auto& info : workspaces_->list_workspaces())
    order.push_back(info.name);
  EXPECT_EQ(order, (std::vector<std::string>{"beta", "Zeta", "ab", "alpha"}));
  EXPECT_TRUE(workspaces_->list_workspaces()[2].internal);
  EXPECT_FALSE(workspaces_->list_workspaces()[0].connected);
}

TEST_F(WorkspaceCommandsTest, RenameAndPinPersistOrLeaveMemoryAsStored) {
  add_stored("w1", "Old", 1);
  auto renamed = runtime_.run(workspaces_->rename_workspace("w1", " \tDocs\u3000"));
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->name, "Docs");
  EXPECT_EQ(scalar("SELECT name FROM workspaces"), "Docs");
  EXPECT_EQ(runtime_.run(workspaces_->rename_workspace("w1", " \u3000\t")).error(),
            "workspace 名称不能为空");
  EXPECT_EQ(runtime_.run(workspaces_->rename_workspace("W1", "x")).error(), "workspace not found");
  ASSERT_TRUE(runtime_.run(workspaces_->set_workspace_pinned("w1", true)));
  ASSERT_TRUE(runtime_.run(workspaces_->set_workspace_pinned("w1", true)));  // unchanged: saved
  EXPECT_EQ(scalar("SELECT pinned FROM workspaces"), "1");

  // A write the database refuses leaves memory as the tables hold it.
  sql("CREATE TRIGGER refuse BEFORE UPDATE ON workspaces BEGIN SELECT RAISE(ABORT, 'disk says "
      "no'); "
      "END");
  auto refused = runtime_.run(workspaces_->rename_workspace("w1", "New"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("disk says no"), std::string::npos);
  EXPECT_EQ(workspaces_->find_workspace("w1")->name, "Docs");
  EXPECT_FALSE(runtime_.run(workspaces_->set_workspace_pinned("w1", false)));
  EXPECT_TRUE(workspaces_->find_workspace("w1")->pinned);
}

TEST_F(WorkspaceCommandsTest, RemovingAWorkspaceClearsEveryStore) {
  auto entry = add_stored("abc", "A", 1);
  add_stored("abcd", "B", 2);
  app_state::ImportedThreadEntry thread{"t1", "p", {}, "/src/abc", {}, {}, 1, 2, {}};
  entry.imported_threads = {thread};
  ASSERT_TRUE(app_state::upsert_workspace_entry(stores_.db, entry, {}, {}));
  stores_.cache.lock()->entries = {{"abc", 1, {}}, {"abcd", 1, {}}};
  stores_.routes.lock()->routes = {{"t1", "abc", "p", "s", {}, {}, {}, {}, {}, 1},
                                   {"t2", "abcd", "p", "s", {}, {}, {}, {}, {}, 1}};
  stores_.access.lock()->entries = {{"t1", "abc", "read-only", 1}};
  stores_.risk_control.lock()->revision = 9223372036854775807ULL;
  stores_.risk_control.lock()->policies = {{"workspace", "abc", {}, "m", 1},
                                           {"thread", "t9", std::string("abc"), "m", 1},
                                           {"thread", "abc", std::string("abcd"), "m", 1}};

  ASSERT_TRUE(runtime_.run(workspaces_->remove_workspace("abc")));
  EXPECT_FALSE(workspaces_->find_workspace("abc"));
  EXPECT_EQ(stores_.cache.copy().entries.size(), 1u);
  EXPECT_EQ(stores_.routes.copy().routes.size(), 1u);
  EXPECT_TRUE(stores_.access.copy().entries.empty());
  const auto policies = stores_.risk_control.copy();
  ASSERT_EQ(policies.policies.size(), 1u);
  EXPECT_EQ(policies.policies[0].scope_id, "abc");  // a thread policy of another workspace
  EXPECT_EQ(policies.revision, 9223372036854775807ULL);
  EXPECT_EQ(scalar("SELECT count(*) FROM workspaces"), "1");
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_threads"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM thread_index"), "1");
  auto saved = app_state::load_app_state_document<app_state::ThreadListCacheStore>(
      stores_.db, "thread_list_cache");
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ((*saved)->entries.size(), 1u);
  EXPECT_EQ(runtime_.run(workspaces_->remove_workspace("abc")).error(), "workspace not found");
}

TEST_F(WorkspaceCommandsTest, RemovingAThreadHidesItInTheWorkspace) {
  auto entry = add_stored("w1", "W", 1);
  {
    auto map = stores_.workspaces.lock();
    auto& stored = map->at("w1");
    stored.imported_threads = {{"t1", "p", {}, "/src/w1", {}, {}, 1, 2, {}}};
    stored.pinned_thread_ids = {"t1"};
    stored.thread_profile_preferences = {{"t1", "p1"}};
  }
  stores_.access.lock()->entries = {{"t1", "w1", "read-only", 1}};
  stores_.routes.lock()->routes = {{"t1", "w1", "p", "s", {}, {}, {}, {}, {}, 1}};
  stores_.risk_control.lock()->policies = {{"thread", "t1", std::string("other"), "m", 1},
                                           {"workspace", "w1", {}, "m", 1}};
  ASSERT_TRUE(runtime_.run(workspaces_->remove_workspace_thread("w1", "  t1 ")));
  ASSERT_TRUE(runtime_.run(workspaces_->remove_workspace_thread("w1", "t1")));
  const auto stored = *workspaces_->find_workspace("w1");
  EXPECT_EQ(stored.hidden_thread_ids, std::vector<std::string>{"t1"});
  EXPECT_TRUE(stored.imported_threads.empty() && stored.pinned_thread_ids.empty() &&
              stored.thread_profile_preferences.empty());
  EXPECT_TRUE(stores_.access.copy().entries.empty());
  EXPECT_EQ(stores_.routes.copy().routes.size(), 1u);
  EXPECT_EQ(stores_.risk_control.copy().policies.size(), 1u);
  EXPECT_EQ(scalar("SELECT state || origin || route_provider_id FROM workspace_threads"),
            "removedmanual_importp");
  EXPECT_EQ(runtime_.run(workspaces_->remove_workspace_thread(" w1", "t1")).error(),
            "workspace not found");
}

TEST_F(WorkspaceCommandsTest, ThreadListCacheIsReconciledWithTheTables) {
  auto entry = add_stored("w1", "W", 1);
  entry.imported_threads = {{"active", "Active preview", {}, "/src/w1", {}, {}, 1, 40, {}}};
  entry.hidden_thread_ids = {"removed"};
  ASSERT_TRUE(app_state::upsert_workspace_entry(stores_.db, entry, {}, {}));

  app_state::ThreadListCacheThread cached;
  cached.id = "removed";
  cached.preview = "gone";
  cached.status_type = "idle";
  cached.last_message_role = " user ";
  app_state::ThreadListCacheStore store{{{"w1", 7, {cached}}, {"unknown", 9, {cached}}}};
  auto updated = runtime_.run(workspaces_->update_thread_list_cache(store));
  ASSERT_TRUE(updated) << updated.error();
  ASSERT_EQ(updated->entries.size(), 1u);
  ASSERT_EQ(updated->entries[0].threads.size(), 1u);
  EXPECT_EQ(updated->entries[0].threads[0].id, "active");
  EXPECT_EQ(updated->entries[0].threads[0].status_type, "notLoaded");
  EXPECT_EQ(updated->entries[0].updated_at, 40u);
  EXPECT_EQ(stores_.cache.copy(), *updated);
  auto saved = app_state::load_app_state_document<app_state::ThreadListCacheStore>(
      stores_.db, "thread_list_cache");
  EXPECT_EQ(**saved, *updated);

  store.entries = {{"w1", 1, {}}, {" w1 ", 2, {}}};
  EXPECT_EQ(runtime_.run(workspaces_->update_thread_list_cache(store)).error(),
            "thread list cache 存在重复 workspace_id: w1");
  EXPECT_EQ(stores_.cache.copy(), *updated);

  // The answer of a get leaves out threads the tables mark removed, though
  // memory still holds them.
  stores_.cache.lock()->entries[0].threads.push_back(cached);
  auto got = runtime_.run(workspaces_->get_thread_list_cache());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->entries[0].threads.size(), 1u);
  EXPECT_EQ(stores_.cache.copy().entries[0].threads.size(), 2u);
}

TEST_F(WorkspaceCommandsTest, ThreadRuntimePreferenceKeepsRouteAndTier) {
  add_stored("w1", "W", 1);
  stores_.workspaces.lock()->at("w1").thread_profile_preferences = {{"t1", "p1"}};
  agent::SessionRuntime managed;
  managed.route_key = "managed::prov::sup";
  managed.provider_id = "prov";
  managed.supplier_id = "sup";
  managed.profile.id = "managed::prov::sup";
  ASSERT_TRUE(runtime_.run(workspaces_->persist_thread_runtime_preference(
      "  w1 ", " t1", managed, std::string(" m1 "), std::optional<std::string>(" High "),
      std::optional<std::string>(" Priority "))));
  EXPECT_EQ(scalar("SELECT route_provider_id || route_supplier_id || route_model_id || "
                   "route_reasoning_effort || route_service_tier FROM workspace_threads"),
            "provsupm1highfast");
  // The routing entry and the in-memory preference use the ids as passed.
  ASSERT_EQ(stores_.routes.copy().routes.size(), 1u);
  EXPECT_EQ(stores_.routes.copy().routes[0].workspace_id, "  w1 ");

  // Neither tier nor effort given: the stored ones are kept.
  stores_.routes.lock()->routes.clear();
  agent::SessionRuntime plain;
  plain.route_key = "__default__";
  plain.profile.id = "__default__";
  plain.provider_id = "prov";  // a provider without a supplier
  ASSERT_TRUE(runtime_.run(workspaces_->persist_thread_runtime_preference(
      "w1", "t1", plain, std::nullopt, std::nullopt, std::nullopt)));
  EXPECT_EQ(scalar("SELECT route_provider_id || '|' || ifnull(route_supplier_id, 'none') || '|' || "
                   "route_reasoning_effort || '|' || route_service_tier FROM workspace_threads"),
            "prov|none|high|fast");
  EXPECT_TRUE(workspaces_->find_workspace("w1")->thread_profile_preferences.empty());

  // An effort given as nothing clears it; with no model and no effort the
  // route is cleared as a whole.
  ASSERT_TRUE(runtime_.run(workspaces_->persist_thread_runtime_preference(
      "w1", "t1", plain, std::nullopt, std::optional<std::string>(), std::nullopt)));
  EXPECT_EQ(scalar("SELECT ifnull(route_provider_id, 'none') || route_service_tier FROM "
                   "workspace_threads"),
            "nonefast");

  agent::SessionRuntime nameless;
  nameless.profile.id = " ";
  EXPECT_EQ(runtime_
                .run(workspaces_->persist_thread_runtime_preference(
                    "w1", "t1", nameless, std::string("m"), std::nullopt, std::nullopt))
                .error(),
            "provider_id is required when persisting thread runtime preferences");
}

TEST_F(WorkspaceCommandsTest, ScanStartsAndTheOnceOnlyExactScan) {
  add_stored("w1", "W", 1);
  EXPECT_EQ(
      runtime_.run(workspaces_->start_workspace_thread_scan("nope", ScanScope::exact)).error(),
      "workspace not found");
  ASSERT_TRUE(app_state::mark_workspace_exact_scan_completed(stores_.db, "w1", 5));
  auto start = runtime_.run(workspaces_->start_workspace_thread_scan("w1", ScanScope::exact));
  ASSERT_TRUE(start) << start.error();
  EXPECT_EQ(start->status, "started");
  auto completed = events_.wait_for_phase("completed");
  ASSERT_TRUE(completed);
  EXPECT_EQ(completed->at("matched").as_int64(), 0);
  EXPECT_FALSE(completed->contains("error"));
  // A subtree scan needs an agent; without one it fails and frees its key.
  auto subtree = runtime_.run(workspaces_->scan_workspace_subdirectory_threads("w1"));
  ASSERT_TRUE(subtree);
  auto failed = events_.wait_for_phase("failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->at("error").as_string(), "agent sessions are not available");
  for (int i = 0; i < 1000 && !stores_.scans.copy().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(stores_.scans.copy().empty());
  // A key still held answers "alreadyRunning" and emits nothing.
  stores_.scans.lock()->insert("w1::subtree");
  const auto before = events_.scan_events().size();
  auto again = runtime_.run(workspaces_->scan_workspace_subdirectory_threads("w1"));
  EXPECT_EQ(again->status, "alreadyRunning");
  EXPECT_EQ(events_.scan_events().size(), before);
}

TEST_F(WorkspaceCommandsTest, AddRefusesWhatIsNoFolder) {
  EXPECT_EQ(runtime_.run(workspaces_->add_workspace("  ", {}, {})).error(),
            "Workspace path is required.");
  std::ofstream(dir_.path() / "file.txt") << "x";
  EXPECT_EQ(
      runtime_.run(workspaces_->add_workspace((dir_.path() / "file.txt").string(), {}, {})).error(),
      "Workspace path must be a folder.");
  EXPECT_EQ(
      runtime_.run(workspaces_->add_workspace((dir_.path() / "gone").string(), {}, {})).error(),
      "Workspace path must be a folder.");
  // Taken up to the NUL, the text would name the folder itself.
  EXPECT_EQ(
      runtime_
          .run(workspaces_->add_workspace(dir_.path().string() + std::string("\0/x", 3), {}, {}))
          .error(),
      "path contains a NUL character");
  // Without an agent nothing is added.
  EXPECT_FALSE(runtime_.run(workspaces_->add_workspace(dir_.path().string(), {}, {})));
  EXPECT_TRUE(workspaces_->list_workspaces().empty());
}

}  // namespace
}  // namespace zazava::workspaces

namespace zazava::workspaces {
namespace {

TEST_F(WorkspaceCommandsTest, EveryWorkspaceCommandIsWiredAndDecodesItsArguments) {
  bridge::CommandRegistry registry;
  register_workspace_commands(registry, workspaces_, std::make_shared<ChosenSaveFolders>());
  for (const char* name :
       {"add_workspace", "connect_workspace", "reconnect_workspace", "disconnect_workspace",
        "list_workspaces", "rename_workspace", "set_workspace_pinned", "remove_workspace",
        "remove_workspace_thread", "scan_workspace_subdirectory_threads", "get_thread_list_cache",
        "update_thread_list_cache", "list_workspace_files", "read_workspace_file",
        "workspace_agents_md_exists", "save_generated_image_artifact",
        "list_open_workspace_targets", "open_workspace_target"}) {
    EXPECT_TRUE(registry.is_wired(name)) << name;
  }
  add_stored("w1", "W", 1);
  auto call = [&](const char* name, const char* args) {
    const auto* command = bridge::find_command(name);
    bridge::Payload payload = boost::json::parse(args);
    return runtime_.run(registry.handler(*command)(payload, bridge::CommandContext({})));
  };
  auto renamed = call("rename_workspace", R"({"workspaceId":"w1","name":"Named"})");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->at("name").as_string(), "Named");
  EXPECT_EQ(renamed->as_object().size(), 11u);
  auto listed = call("list_workspaces", "{}");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->as_array().size(), 1u);
  auto bad = call("set_workspace_pinned", R"({"workspaceId":"w1","pinned":"yes"})");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `pinned` for command `set_workspace_pinned`"))
      << bad.error();
  EXPECT_EQ(call("list_workspace_files", R"({"workspaceId":"nope"})").error(),
            "workspace not found");
  EXPECT_EQ(call("list_open_workspace_targets", R"({"workspaceId":"w1"})").error(),
            "workspace path does not exist: /src/w1");
  auto cache = call("update_thread_list_cache", R"({"store":[]})");
  ASSERT_TRUE(cache) << cache.error();
  EXPECT_TRUE(cache->at("entries").as_array().empty());
}

}  // namespace
}  // namespace zazava::workspaces
