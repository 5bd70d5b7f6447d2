// Agent sessions against the real `codex app-server` and the fake model
// supplier: connection, turns, the journal, approvals, a dying child and
// respawns.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <boost/json/parse.hpp>

#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

using testing::eventually;
namespace json_ns = boost::json;
namespace fx = zazava::testing;

constexpr std::string_view kToken = "fake-secret-token-4711";

class CodexSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
  }

  void start(const char* script) {
    const auto& codex = codex_;
    server_ =
        std::make_unique<fx::FakeResponsesServer>(json_ns::parse(script), std::string(kToken));
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    // The agent's shell tools source the user's login files; a home of its
    // own keeps this machine's start-up scripts (and their locks) out.
    ::setenv("HOME", home_.path().c_str(), 1);

    stores_ = std::make_shared<testing::TestStores>();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = workspace_dir_.path().string();
    workspace.codex_bin = codex->string();
    stores_->workspaces.push_back(workspace);
    testing::add_fake_supplier_route(stores_->routes, server_->base_url(), kToken);

    road_ = std::make_unique<testing::EventRoad>(runtime_.executor());
    sessions_ = std::make_unique<AgentSessions>(runtime_.executor(), testing::services_for(stores_),
                                                road_->pipeline);
  }

  void TearDown() override {
    if (!sessions_) return;
    for (auto& [key, session] : sessions_->registry().snapshot()) {
      runtime_.run(close_app_server_session(session));
    }
  }

  RouteRequest fake_route() { return RouteRequest{"fake", {}, {}, {}}; }

  SessionPtr connect() {
    auto connected = runtime_.run(sessions_->connect_workspace_inner("w1", fake_route()));
    EXPECT_TRUE(connected) << connected.error();
    auto session = runtime_.run(sessions_->resolve_session_profile_id("w1", fake_route()));
    EXPECT_TRUE(session) << session.error();
    return session ? *session : nullptr;
  }

  ReplyOutcome request(SessionPtr session, std::string method, json_ns::value params) {
    return runtime_.run(send_session_request(session, std::move(method), std::move(params)));
  }

  std::string start_thread(SessionPtr session, std::string_view approval_policy) {
    json_ns::object params;
    params["cwd"] = workspace_dir_.path().string();
    params["approvalPolicy"] = approval_policy;
    params["sandbox"] = "workspace-write";
    auto reply = request(session, "thread/start", params);
    EXPECT_TRUE(reply) << reply.error();
    return std::string(reply->at("result").at("thread").at("id").as_string());
  }

  ReplyOutcome start_turn(SessionPtr session, const std::string& thread_id, std::string_view text) {
    json_ns::object input;
    input["type"] = "text";
    input["text"] = text;
    json_ns::object params;
    params["threadId"] = thread_id;
    params["input"] = json_ns::array{input};
    return runtime_.run(send_app_server_request(
        session, "turn/start", params, TurnStartRouteContext{"fake", "local", "fake-model", {}}));
  }

  std::vector<AppServerEvent> journal(std::uint64_t after = 0) {
    return road_->events("w1", "managed::fake::local", after);
  }

  bool journal_has(std::string_view method, std::size_t count = 1) {
    std::size_t seen = 0;
    for (const auto& e : journal()) {
      if (message_method(e.message) == method) ++seen;
    }
    return seen >= count;
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir codex_home_{"codex-home"};
  fx::TempDir home_{"home"};
  fx::TempDir workspace_dir_{"workspace"};
  testing::Runtime runtime_;
  std::unique_ptr<fx::FakeResponsesServer> server_;
  std::shared_ptr<testing::TestStores> stores_;
  std::unique_ptr<testing::EventRoad> road_;
  std::unique_ptr<AgentSessions> sessions_;
};

// The pids of a process and all its descendants, children first.
void collect_tree(pid_t pid, std::vector<pid_t>& out) {
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    while (children >> child)
      collect_tree(child, out);
  }
  out.push_back(pid);
}

std::string read_cmdline(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST_F(CodexSessionTest, ConnectsStreamsATurnAndJournalsEveryNotificationInOrder) {
  start(R"({"steps": [{"kind": "deltas", "deltas": ["Hel", "lo ", "world"]}]})");
  SessionPtr session = connect();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->session_key(), "w1::managed::fake::local");

  // The handshake ends with the connected event, first in the journal.
  ASSERT_TRUE(eventually([&] { return journal_has("zazava/workspace/connected"); }));
  // The supplier's token reaches the agent through its environment only.
  {
    auto guard = runtime_.run([](SessionPtr s) -> asio::awaitable<pid_t> {
      auto lock = co_await s->child_lock.lock();
      co_return s->child ? s->child->pid() : -1;
    }(session));
    const std::string cmdline = read_cmdline(guard);
    EXPECT_NE(cmdline.find("app-server"), std::string::npos);
    EXPECT_EQ(cmdline.find(kToken), std::string::npos);
  }

  const std::string thread_id = start_thread(session, "never");
  auto turn = start_turn(session, thread_id, "hi");
  ASSERT_TRUE(turn) << turn.error();
  ASSERT_TRUE(eventually([&] { return journal_has("turn/completed"); }));

  // Every event is numbered 1, 2, 3, ... in the order it was journaled, and
  // every one of them went on to the chat windows.
  auto events = journal();
  ASSERT_FALSE(events.empty());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].seq, i + 1);
    EXPECT_TRUE(events[i].emitted_at_ms.has_value());
  }
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const auto& e) {
                            return message_method(e.message) == "zazava/workspace/connected";
                          }),
            1);
  EXPECT_TRUE(eventually([&] { return road_->emitter.count() >= events.size(); }));

  // The turn's notifications arrive in the agent's order.
  std::vector<std::string> methods;
  std::string text;
  for (const auto& e : events) {
    std::string method(message_method(e.message));
    if (method == "item/agentMessage/delta")
      text += json_str_field(e.message.at("params"), "delta");
    methods.push_back(method);
  }
  EXPECT_EQ(text, "Hello world");
  auto position = [&](std::string_view m) {
    return std::find(methods.begin(), methods.end(), m) - methods.begin();
  };
  EXPECT_LT(position("turn/started"), position("item/agentMessage/delta"));
  EXPECT_LT(position("item/agentMessage/delta"), position("turn/completed"));
  const auto& completed = events[position("turn/completed")].message;
  EXPECT_EQ(completed.at("params").at("turn").at("status"), "completed");

  // Reading from a cursor gives the tail, in order.
  const std::uint64_t cursor = events.size() / 2;
  auto tail = journal(cursor);
  ASSERT_EQ(tail.size(), events.size() - cursor);
  EXPECT_EQ(tail.front().seq, cursor + 1);

  // The fake supplier saw the token as a bearer header.
  auto requests = server_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(std::string(requests.front().at("authorization").as_string()),
            "Bearer " + std::string(kToken));
}

TEST_F(CodexSessionTest, ModelErrorEndsTheTurnAsFailedAndTheSessionServesOn) {
  // A fatal error of the model (no retries): the turn ends with
  // turn/completed and the status "failed"; this agent has no turn/failed.
  start(R"({"steps": [
    {"kind": "failed", "code": "insufficient_quota", "message": "quota is used up"},
    {"kind": "text", "text": "fine again"}]})");
  SessionPtr session = connect();
  ASSERT_TRUE(session);
  const std::string thread_id = start_thread(session, "never");
  ASSERT_TRUE(start_turn(session, thread_id, "hi"));
  ASSERT_TRUE(eventually([&] { return journal_has("turn/completed"); }));

  auto events = journal();
  const auto completed = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return message_method(e.message) == "turn/completed";
  });
  EXPECT_EQ(completed->message.at("params").at("turn").at("status"), "failed");
  const auto error = std::find_if(events.begin(), events.end(), [](const auto& e) {
    return message_method(e.message) == "error";
  });
  ASSERT_NE(error, events.end()) << "the error reaches the journal";
  EXPECT_LT(error->seq, completed->seq);
  for (const auto& e : events) {
    EXPECT_NE(message_method(e.message), "turn/failed");
  }

  // The session is not harmed: the next turn completes.
  ASSERT_TRUE(start_turn(session, thread_id, "again"));
  EXPECT_TRUE(eventually([&] { return journal_has("turn/completed", 2); }));
  events = journal();
  EXPECT_EQ(events.back().message.at("params").at("turn").at("status"), "completed");
}

TEST_F(CodexSessionTest, ApprovalRequestIsAnsweredOnlyForItsThreadAndTheCommandRuns) {
  start(R"({"steps": [
    {"kind": "shell", "command": "echo approved > approved.txt", "sandbox_permissions": "require_escalated",
     "justification": "write a file"},
    {"kind": "text", "text": "done"}]})");
  SessionPtr session = connect();
  ASSERT_TRUE(session);
  const std::string thread_id = start_thread(session, "on-request");
  ASSERT_TRUE(start_turn(session, thread_id, "run it"));

  json_ns::value approval;
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : journal()) {
      if (message_method(e.message).ends_with("requestApproval")) {
        approval = e.message;
        return true;
      }
    }
    return false;
  }));
  const json_ns::value id = approval.at("id");
  json_ns::object accept;
  accept["decision"] = "accept";

  // An answer for another thread, or for an id the agent never asked, is refused.
  auto wrong_thread =
      runtime_.run(send_app_server_response(session, id, accept, std::string("other-thread")));
  EXPECT_FALSE(wrong_thread);
  auto unknown_id =
      runtime_.run(send_app_server_response(session, json_ns::value(999), accept, thread_id));
  EXPECT_FALSE(unknown_id);

  auto answered = runtime_.run(send_app_server_response(session, id, accept, thread_id));
  ASSERT_TRUE(answered) << answered.error();
  ASSERT_TRUE(eventually([&] { return journal_has("turn/completed"); }));
  EXPECT_TRUE(journal_has("serverRequest/resolved"));
  EXPECT_TRUE(std::filesystem::exists(workspace_dir_.path() / "approved.txt"));

  // Answered once: a second answer has nothing to answer.
  EXPECT_FALSE(runtime_.run(send_app_server_response(session, id, accept, thread_id)));
}

TEST_F(CodexSessionTest, ChildDyingMidTurnClosesTheTransportAndTheWorkspaceReconnects) {
  start(R"({"steps": [{"kind": "hang"}, {"kind": "text", "text": "back"}], "repeat_last": true})");
  SessionPtr session = connect();
  ASSERT_TRUE(session);
  const std::string thread_id = start_thread(session, "never");
  ASSERT_TRUE(start_turn(session, thread_id, "wait"));
  // Killed while the model's answer is streaming.
  ASSERT_TRUE(eventually([&] { return server_->requests().size() == 1; }));

  pid_t pid = runtime_.run([](SessionPtr s) -> asio::awaitable<pid_t> {
    auto lock = co_await s->child_lock.lock();
    co_return s->child->pid();
  }(session));
  // The agent is a launcher and its native process: kill the whole tree, as
  // a crash of the agent would end it.
  std::vector<pid_t> tree;
  collect_tree(pid, tree);
  for (pid_t p : tree)
    ::kill(p, SIGKILL);

  ASSERT_TRUE(eventually([&] { return !session->transport_open.load(); }));
  EXPECT_FALSE(runtime_.run(workspace_session_alive(session)));
  auto after = request(session, "model/list", json_ns::object{});
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "codex app-server transport is closed");

  // Connecting again replaces the dead session with a new agent.
  SessionPtr fresh = connect();
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, session);
  EXPECT_TRUE(eventually([&] { return journal_has("zazava/workspace/connected", 2); }));
  const std::string second_thread = start_thread(fresh, "never");
  ASSERT_TRUE(start_turn(fresh, second_thread, "again"));
  EXPECT_TRUE(eventually([&] { return journal_has("turn/completed"); }));
}

TEST_F(CodexSessionTest, RuntimeChangeRespawnsTheSessionAndAnUnchangedOneIsReused) {
  start(R"({"steps": [{"kind": "text", "text": "ok"}], "repeat_last": true})");
  SessionPtr first = connect();
  ASSERT_TRUE(first);
  SessionPtr again = connect();
  EXPECT_EQ(again, first) << "an unchanged runtime reuses the live session";

  {
    std::lock_guard lock(stores_->mutex);
    stores_->routes.providers.front().model = "another-model";
  }
  SessionPtr changed = connect();
  ASSERT_TRUE(changed);
  EXPECT_NE(changed, first);
  EXPECT_NE(changed->runtime_fingerprint(), first->runtime_fingerprint());
  EXPECT_FALSE(first->transport_open.load()) << "the replaced session was closed";
  EXPECT_TRUE(request(changed, "model/list", json_ns::object{}));

  // A forced respawn replaces even an unchanged live session.
  auto forced = runtime_.run(sessions_->connect_workspace_inner("w1", fake_route(), true));
  ASSERT_TRUE(forced) << forced.error();
  SessionPtr respawned =
      runtime_.run(sessions_->resolve_session_profile_id("w1", fake_route())).value();
  EXPECT_NE(respawned, changed);
  EXPECT_FALSE(changed->transport_open.load());
}

}  // namespace
}  // namespace zazava::agent
