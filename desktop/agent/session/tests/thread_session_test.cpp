// Choosing the session of a thread: persisted routes, chat tabs, answers to
// a thread's server requests; against the fake app-server.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

namespace fx = zazava::testing;

ThreadRoutingEntry route(std::string provider, std::string supplier,
                         std::optional<std::string> session = {},
                         std::optional<std::string> override_id = {}) {
  ThreadRoutingEntry entry;
  entry.workspace_id = "w1";
  entry.thread_id = "t1";
  entry.provider_id = std::move(provider);
  entry.supplier_id = std::move(supplier);
  entry.session_profile_id = std::move(session);
  entry.real_provider_override = std::move(override_id);
  return entry;
}

TEST(ThreadRouteRules, RequestMatchesPersistedRoute) {
  const auto entry = route(" p ", "s", {}, std::string("codex"));
  using O = std::optional<std::string>;
  EXPECT_TRUE(thread_route_matches_request(O{}, O{" "}, O{}, entry));
  EXPECT_TRUE(thread_route_matches_request(O{"p"}, O{}, O{}, entry));
  EXPECT_FALSE(thread_route_matches_request(O{"P"}, O{}, O{}, entry));
  EXPECT_TRUE(thread_route_matches_request(O{}, O{}, O{"codex"}, entry));
  EXPECT_FALSE(thread_route_matches_request(O{}, O{}, O{"codex"}, route("p", "s")));
  EXPECT_FALSE(thread_route_matches_request(O{}, O{}, O{}, std::nullopt));

  EXPECT_EQ(route_session_key(route("p", "s", std::string("managed::p::s")),
                              std::string("attached::operation::x")),
            "managed::p::s");
  EXPECT_EQ(route_session_key(route("p", "s", std::string("other")), std::nullopt), std::nullopt);
  EXPECT_EQ(route_session_key(route("p", "s"), std::string(" detached::tab::9 ")),
            "detached::tab::9");

  std::vector<LiveChatTabRef> tabs = {{"w1", std::string("t1"), std::nullopt},
                                      {"w1", std::string("t1"), std::string("attached::tab::2")}};
  EXPECT_EQ(find_live_tab_session_key(tabs, "w1", "t1"), std::nullopt)
      << "only the first tab counts";

  PersistedThreadRoute row;
  row.route_provider_id = "p";
  row.route_reasoning_effort = "HIGH";
  auto turn_route = thread_route_for_turn("w1", "t1", row);
  ASSERT_TRUE(turn_route);
  EXPECT_EQ(turn_route->reasoning_effort, "high");
  EXPECT_EQ(turn_route->supplier_id, "");
  row.route_supplier_id = "s";
  EXPECT_FALSE(thread_route_for_turn("w1", "t1", row));

  EXPECT_EQ(normalize_service_tier(std::string(" Priority ")), "fast");
  EXPECT_EQ(normalize_service_tier(std::string("flex")), "scale");
  EXPECT_EQ(normalize_service_tier(std::string(" ")), std::nullopt);
}

class ThreadSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto lines = dir_.path() / "lines.txt";
    std::ofstream(lines)
        << R"({"id":5,"method":"item/commandExecution/requestApproval","params":{"threadId":"t1"}})"
        << "\n";
    ::setenv("FAKE_APP_SERVER_LINES", lines.c_str(), 1);
    ::setenv("FAKE_APP_SERVER_MODE", "replay", 1);
    stores_ = std::make_shared<testing::TestStores>();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = dir_.path().string();
    workspace.codex_bin = fx::fake_script("fake_app_server.py").string();
    stores_->workspaces.push_back(workspace);
    auto services = testing::services_for(stores_);
    services.thread_routes = [this] { return routes_; };
    services.live_chat_tabs = [this] { return tabs_; };
    road_ = std::make_unique<testing::EventRoad>(runtime_.executor());
    sessions_ = std::make_unique<AgentSessions>(runtime_.executor(), services, road_->pipeline);
  }
  void TearDown() override {
    for (auto& [key, session] : sessions_->registry().snapshot())
      runtime_.run(close_app_server_session(session));
  }

  fx::TempDir dir_{"thread-session"};
  testing::Runtime runtime_;
  std::shared_ptr<testing::TestStores> stores_;
  std::vector<ThreadRoutingEntry> routes_;
  std::vector<LiveChatTabRef> tabs_;
  std::unique_ptr<testing::EventRoad> road_;
  std::unique_ptr<AgentSessions> sessions_;
};

TEST_F(ThreadSessionTest, TheTabThatShowsTheThreadChoosesItsSessionAndHistoryReconnects) {
  auto none = runtime_.run(sessions_->resolve_thread_session("w1", "t1", {}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "workspace/profile not connected");

  tabs_ = {{"w1", std::string("t1"), std::string("attached::tab::7")}};
  auto connected = runtime_.run(sessions_->resolve_thread_session_connected("w1", "t1", {}));
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_EQ((*connected)->session_key(), "w1::attached::tab::7");
  EXPECT_EQ(runtime_.run(sessions_->resolve_thread_session("w1", "t1", {})).value(), *connected);

  // A dead session is replaced when history is read.
  runtime_.run(close_app_server_session(*connected));
  auto history = runtime_.run(sessions_->session_for_thread_history("w1", "t1", {}));
  ASSERT_TRUE(history) << history.error();
  EXPECT_NE(*history, *connected);
  EXPECT_EQ(sessions_->workspace_root_path("w1"), dir_.path().string());
  EXPECT_EQ(sessions_->workspace_root_path("nope"),
            std::unexpected(std::string("workspace not found")));
}

TEST_F(ThreadSessionTest, AnswersReachOnlyARequestPendingForTheThread) {
  auto session = runtime_.run(sessions_->resolve_thread_session_connected("w1", "t1", {}));
  ASSERT_TRUE(session) << session.error();
  ASSERT_TRUE(testing::eventually(
      [&] { return (*session)->has_pending_server_request(boost::json::value(5)); }));
  auto refused = runtime_.run(sessions_->respond_to_thread_server_request(
      "w1", "t2", boost::json::value(5), boost::json::object{}));
  EXPECT_FALSE(refused) << "the request is pending for t1, not t2";
  auto answered = runtime_.run(sessions_->respond_to_thread_server_request(
      "w1", "t1", boost::json::value(5), boost::json::object{}));
  EXPECT_TRUE(answered) << answered.error();
  auto unknown = runtime_.run(sessions_->respond_to_thread_server_request(
      "nope", "t1", boost::json::value(5), boost::json::object{}));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "workspace not found");
}

TEST_F(ThreadSessionTest, ConnectionsWaitOnlyForTheirOwnWorkspace) {
  // Workspace "slow" has an agent that starts only once the gate file is
  // there (its version probe answers at once); it marks that it waits.
  const auto gate = dir_.path() / "gate";
  const auto started = dir_.path() / "started";
  const auto slow_agent = dir_.path() / "slow-agent";
  std::ofstream(slow_agent) << "#!/bin/sh\n"
                            << "case \" $* \" in *\" --version \"*) exec "
                            << fx::fake_script("fake_app_server.py") << " \"$@\";; esac\n"
                            << "touch " << started << "\n"
                            << "while [ ! -f " << gate << " ]; do sleep 0.05; done\n"
                            << "exec " << fx::fake_script("fake_app_server.py") << " \"$@\"\n";
  ::chmod(slow_agent.c_str(), 0755);
  {
    std::lock_guard lock(stores_->mutex);
    app_state::WorkspaceEntry slow = stores_->workspaces.front();
    slow.id = "slow";
    slow.codex_bin = slow_agent.string();
    stores_->workspaces.push_back(slow);
  }
  auto connect = [&](std::string workspace) {
    return asio::co_spawn(runtime_.executor(),
                          sessions_->connect_workspace_inner(std::move(workspace), {}),
                          asio::use_future);
  };
  auto slow = connect("slow");
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(started); }));

  // Another workspace connects while the slow one is still starting; two
  // connections of that workspace at once start one agent between them.
  auto first = connect("w1");
  auto second = connect("w1");
  ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  std::size_t connected = 0;
  for (const auto& e : road_->events("w1", "__default__")) {
    connected += message_method(e.message) == "zazava/workspace/connected";
  }
  EXPECT_EQ(connected, 1u);

  std::ofstream(gate) << "go";
  ASSERT_EQ(slow.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto slow_connected = slow.get();
  EXPECT_TRUE(slow_connected) << slow_connected.error();
}

}  // namespace
}  // namespace zazava::agent
