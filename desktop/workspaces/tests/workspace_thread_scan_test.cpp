// The thread scan's pass over the agent's pages, against a stand-in agent
// that answers `thread/list` with pages the real one cannot be made to send
// (odd items, blank cursors, a failing page).

#include <cstdlib>
#include <fstream>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <boost/json/serialize.hpp>

#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/workspaces/tests/workspace_test_support.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

class WorkspaceThreadScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder());
    ::setenv("FAKE_APP_SERVER_MODE", "thread-pages", 1);
    ::setenv("FAKE_APP_SERVER_PAGES", pages_file().c_str(), 1);
    ::setenv("FAKE_APP_SERVER_REQUESTS", requests_file().c_str(), 1);

    entry_.id = "w1";
    entry_.name = "app";
    entry_.path = folder().string();
    entry_.codex_bin = zazava::testing::fake_script("fake_app_server.py").string();
    ASSERT_TRUE(app_state::upsert_workspace_entry(stores_.db, entry_, {}, {}));
    stores_.workspaces.lock()->emplace(entry_.id, entry_);

    auto routes = std::make_shared<agent::testing::TestStores>();
    agent::AgentSessionServices services = agent::testing::services_for(routes);
    services.find_workspace = stores_.workspace_finder();
    sessions_ = std::make_shared<agent::AgentSessions>(runtime_.executor(), std::move(services),
                                                       road_.pipeline);
    WorkspaceServices others;
    others.symphony_child_thread_ids = [] {
      return std::expected<IdSet, std::string>(IdSet{"symphony-child"});
    };
    workspaces_ = std::make_shared<Workspaces>(runtime_.executor(), runtime_.blocking,
                                               stores_.refs(), sessions_, events_, others);
  }

  void TearDown() override {
    for (const char* name :
         {"FAKE_APP_SERVER_MODE", "FAKE_APP_SERVER_PAGES", "FAKE_APP_SERVER_REQUESTS"}) {
      ::unsetenv(name);
    }
  }

  fs::path folder() const { return dir_.path() / "app"; }
  fs::path pages_file() const { return dir_.path() / "pages.json"; }
  fs::path requests_file() const { return dir_.path() / "requests.jsonl"; }

  void write_pages(const boost::json::object& pages) {
    std::ofstream(pages_file()) << boost::json::serialize(pages);
  }
  static boost::json::object page(boost::json::array data, boost::json::value next = nullptr) {
    return {{"result", {{"data", std::move(data)}, {"nextCursor", std::move(next)}}}};
  }
  boost::json::object thread(std::string id, const fs::path& cwd) const {
    return {{"id", std::move(id)}, {"cwd", cwd.string()}, {"preview", "p"}, {"updatedAt", 7}};
  }

  std::vector<boost::json::object> requests() const {
    std::vector<boost::json::object> out;
    std::ifstream in(requests_file());
    for (std::string line; std::getline(in, line);)
      out.push_back(boost::json::parse(line).as_object());
    return out;
  }
  std::string scalar(const std::string& query_text) {
    SQLite::Database database((dir_.path() / "app-state.sqlite").string(), SQLite::OPEN_READONLY);
    SQLite::Statement query(database, query_text);
    if (!query.executeStep()) return "<no row>";
    return query.getColumn(0).isNull() ? "<null>" : query.getColumn(0).getString();
  }
  // The scan's events after its start: the phases, and the thread ids of each.
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const auto& event : events_.scan_events()) {
      std::string phase(event.at("phase").as_string());
      for (const auto& listed : event.at("threads").as_array())
        phase += " " + std::string(listed.at("id").as_string());
      out.push_back(std::move(phase));
    }
    return out;
  }
  void wait_until_the_key_is_free() {
    EXPECT_TRUE(agent::testing::eventually([this] { return stores_.scans.copy().empty(); }));
  }

  zazava::testing::TempDir dir_{"workspace-scan"};
  testing::Runtime runtime_;
  testing::StateStores stores_{dir_.path()};
  testing::EventRecorder events_;
  agent::testing::EventRoad road_{runtime_.executor()};
  app_state::WorkspaceEntry entry_;
  std::shared_ptr<agent::AgentSessions> sessions_;
  std::shared_ptr<Workspaces> workspaces_;
};

TEST_F(WorkspaceThreadScanTest, SubtreePassCountsMatchesAndSkipsWhatIsNotTheWorkspaces) {
  // A thread the user removed keeps its state and stays out of the events.
  app_state::WorkspaceEntry hidden = entry_;
  hidden.hidden_thread_ids = {"removed"};
  ASSERT_TRUE(app_state::upsert_workspace_entry(stores_.db, hidden, {}, {}));
  auto odd_times = thread("t1", folder() / "web");
  odd_times["createdAt"] = -5;
  odd_times["updatedAt"] = 1.5;
  write_pages({
      {"",
       page({5, thread("  ", folder() / "web"), odd_times, thread("own", folder()),
             thread("sibling", folder().string() + "2/x"),
             thread("symphony-child", folder() / "web"), thread("removed", folder() / "web/deep")},
            "c2")},
      // The same thread again, and a cursor of blanks: the last page.
      {"c2", page({odd_times}, "   ")},
  });
  auto start = runtime_.run(workspaces_->scan_workspace_subdirectory_threads("w1"));
  ASSERT_TRUE(start) << start.error();
  auto completed = events_.wait_for_phase("completed");
  ASSERT_TRUE(completed);
  EXPECT_EQ(phases(),
            (std::vector<std::string>{"started", "progress t1", "progress t1", "completed"}));
  EXPECT_EQ(completed->at("processed").as_int64(), 8);
  EXPECT_EQ(completed->at("matched").as_int64(), 3);
  EXPECT_EQ(completed->at("imported").as_int64(), 1);
  EXPECT_EQ(completed->at("jobId").as_string(), start->job_id);

  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(boost::json::serialize(sent[0]),
            R"({"cursor":null,"limit":100,"modelProviders":[],"sortKey":"updated_at"})");
  EXPECT_EQ(sent[1].at("cursor").as_string(), "c2");

  EXPECT_EQ(scalar("SELECT created_at_ms || '|' || updated_at_ms FROM thread_index "
                   "WHERE thread_id = 't1'"),
            "0|0");
  EXPECT_EQ(scalar("SELECT group_concat(thread_id || ':' || state || ':' || origin, ' ') FROM "
                   "(SELECT * FROM workspace_threads ORDER BY thread_id)"),
            "removed:removed:manual_import t1:active:subtree_scan");
  EXPECT_NE(scalar("SELECT last_subtree_scan_at_ms FROM workspaces"), "<null>");
  wait_until_the_key_is_free();
  // The lookup session started for the scan is gone with it.
  EXPECT_TRUE(sessions_->registry().snapshot().empty());
}

TEST_F(WorkspaceThreadScanTest, AFailingPageKeepsTheEarlierPagesAndFreesTheKey) {
  write_pages({
      {"", page({thread("a", folder())}, "p2")},
      {"p2", page({thread("b", folder() / "")}, "p3")},
      {"p3", {{"error", {{"code", -32000}, {"message", "agent lost its way"}}}}},
  });
  auto start = runtime_.run(workspaces_->start_workspace_thread_scan("w1", ScanScope::exact));
  ASSERT_TRUE(start) << start.error();
  auto failed = events_.wait_for_phase("failed");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->at("error").as_string(), "agent lost its way");
  EXPECT_EQ(failed->at("matched").as_int64(), 0);
  EXPECT_EQ(phases(), (std::vector<std::string>{"started", "progress a", "progress b", "failed"}));
  // The exact scan asks the agent for the folder's threads only.
  for (const auto& sent : requests())
    EXPECT_EQ(sent.at("cwd").as_string(), folder().string());
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_threads WHERE origin = 'initial_exact_scan'"),
            "2");
  EXPECT_EQ(scalar("SELECT initial_exact_scan_completed_at_ms FROM workspaces"), "<null>");
  EXPECT_EQ(scalar("SELECT count(*) FROM workspace_thread_discovery"), "0");
  wait_until_the_key_is_free();

  // Once a pass completes, the exact scan is done for good.
  write_pages({{"", {{"result", {{"nextCursor", nullptr}}}}}});
  ASSERT_TRUE(runtime_.run(workspaces_->start_workspace_thread_scan("w1", ScanScope::exact)));
  ASSERT_TRUE(events_.wait_for_phase("completed"));
  EXPECT_EQ(phases().back(), "completed");
  EXPECT_EQ(phases()[phases().size() - 2], "progress");  // a page without data
  wait_until_the_key_is_free();
  const auto asked = requests().size();
  ASSERT_TRUE(runtime_.run(workspaces_->start_workspace_thread_scan("w1", ScanScope::exact)));
  ASSERT_TRUE(events_.wait_for_phase("completed", 2));
  EXPECT_EQ(requests().size(), asked);
}

}  // namespace
}  // namespace zazava::workspaces
