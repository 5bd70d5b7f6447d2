// The app-server launch, readers and requests against stand-ins that
// misbehave on purpose (tests/fakes/fake_app_server.py) and small scripts.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include <boost/json/parse.hpp>

#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

namespace fx = zazava::testing;
using testing::eventually;
using Clock = std::chrono::steady_clock;

// Gathers a session's events. The storage is shared with the sink because
// the session's readers outlive the test body: sessions close in TearDown.
class Collected {
 public:
  EventSink sink() {
    return [state = state_](AppServerEvent event) {
      std::lock_guard lock(state->mutex);
      state->events.push_back(std::move(event));
    };
  }
  std::vector<AppServerEvent> events() const {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::vector<std::string> methods() const {
    std::vector<std::string> out;
    for (const auto& e : events())
      out.emplace_back(message_method(e.message));
    return out;
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<AppServerEvent> events;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

class AppServerTest : public ::testing::Test {
 protected:
  LaunchInputs inputs(std::string mode, EventSink sink = {}) {
    ::setenv("FAKE_APP_SERVER_MODE", mode.c_str(), 1);
    LaunchInputs in;
    in.sink = std::move(sink);
    in.workspace.id = "w1";
    in.workspace.name = "w1";
    in.workspace.path = dir_.path().string();
    in.workspace.codex_bin = fx::fake_script("fake_app_server.py").string();
    in.client_version = "0.1.0";
    in.profile.id = "p1";
    in.runtime_fingerprint = "fp";
    return in;
  }

  SessionPtr launch(LaunchInputs in) {
    auto session = runtime_.run(spawn_app_server_session(std::move(in)));
    EXPECT_TRUE(session) << session.error();
    if (session) sessions_.push_back(*session);
    return session ? *session : nullptr;
  }

  // A request the agent will not answer, once it waits for its reply.
  std::future<ReplyOutcome> waiting_request(SessionPtr session, std::string method) {
    auto waiting = asio::co_spawn(
        runtime_.executor(),
        send_session_request(session, std::move(method), boost::json::object{}), asio::use_future);
    const bool pending = eventually([&] {
      std::lock_guard lock(session->pending_mutex);
      return !session->pending_replies.empty();
    });
    return pending ? std::move(waiting) : std::future<ReplyOutcome>();
  }

  void TearDown() override {
    for (auto& session : sessions_)
      runtime_.run(close_app_server_session(session));
  }

  fx::TempDir dir_{"app-server"};
  testing::Runtime runtime_;
  std::vector<SessionPtr> sessions_;
};

TEST_F(AppServerTest, AgentThatNeverAnswersInitializeFailsTheLaunchAfterTwentySeconds) {
  Collected collected;
  const auto start = Clock::now();
  auto session = runtime_.run(spawn_app_server_session(inputs("silent", collected.sink())));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "Codex app-server did not respond to initialize.");
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(20));
  for (const auto& method : collected.methods())
    EXPECT_NE(method, "zazava/workspace/connected");
}

TEST_F(AppServerTest, AgentThatIgnoresTheEndOfItsInputIsTerminatedAfterTheGracePeriod) {
  const auto start = Clock::now();
  auto session = runtime_.run(spawn_app_server_session(inputs("silent-hold")));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "Codex app-server did not respond to initialize.");
  // 20 s for initialize, then at most the grace period and the terminate.
  EXPECT_LT(Clock::now() - start,
            std::chrono::seconds(20) + kGracefulExitTimeout + std::chrono::seconds(5));
}

TEST_F(AppServerTest, RequestWithoutAnswerTimesOutAfterItsMethodsLimit) {
  Collected collected;
  SessionPtr session = launch(inputs("initialize-only", collected.sink()));
  ASSERT_TRUE(session);
  EXPECT_TRUE(eventually([&] { return collected.methods().size() == 1; }));
  EXPECT_EQ(collected.methods().front(), "zazava/workspace/connected");
  EXPECT_EQ(session->next_request_id.load(), 2u) << "initialize took id 1";

  const auto start = Clock::now();
  auto reply = runtime_.run(send_session_request(session, "model/list", boost::json::object{}));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "app-server request timed out after 20s: model/list");
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(20));
  std::lock_guard lock(session->pending_mutex);
  EXPECT_TRUE(session->pending_replies.empty());
}

TEST_F(AppServerTest, RequestTimeoutsByMethod) {
  EXPECT_EQ(request_timeout("thread/fork"), std::chrono::seconds(600));
  EXPECT_EQ(request_timeout("thread/resume"), std::chrono::seconds(120));
  EXPECT_EQ(request_timeout("Thread/fork"), std::chrono::seconds(20));
  EXPECT_EQ(request_timeout("thread/resume/x"), std::chrono::seconds(20));
  EXPECT_EQ(request_timeout("initialize"), std::chrono::seconds(20));
}

TEST_F(AppServerTest, StdoutReaderRoutesEveryKindOfLine) {
  const auto lines_file = dir_.path() / "lines.txt";
  std::ofstream(lines_file, std::ios::binary)
      << "{\"id\":1000,\"result\":{\"late\":true}}\n"
      << "   \t \n"
      << "{\"method\":\"n/one\",\"params\":{\"threadId\":\"t\"}}\r\n"
      << "not json at all\n"
      << "{\"a\":1}{\"b\":2}\n"
      << "SUCCESS: The process with PID 12 (child process of PID 3) has been terminated.\n"
      << "SUCCESS: The process with PID 12 has been terminated.\n"
      << "{\"id\":\"7\",\"result\":{}}\n"
      << "{\"id\":\"7\",\"method\":\"x/stringId\"}\n"
      << "{\"id\":9,\"method\":\"item/commandExecution/"
         "requestApproval\",\"params\":{\"threadId\":\"t9\"}}\n"
      << "[1,2]\n"
      << "{\"method\":\"thread/settings/"
         "updated\",\"params\":{\"threadId\":\"t1\",\"threadSettings\":"
         "{\"approvalPolicy\":\"never\",\"sandboxPolicy\":{\"type\":\"read-only\"}}}}\n"
      << "{ \"method\" : \"n/last\" }\n";
  ::setenv("FAKE_APP_SERVER_LINES", lines_file.c_str(), 1);
  Collected collected;
  SessionPtr session = launch(inputs("replay", collected.sink()));
  ASSERT_TRUE(session);
  auto subscriber = session->notifications().subscribe(runtime_.executor());
  ASSERT_TRUE(eventually([&] {
    auto methods = collected.methods();
    return !methods.empty() && methods.back() == "n/last";
  }));

  EXPECT_EQ(collected.methods(),
            (std::vector<std::string>{
                "zazava/workspace/connected", "n/one", "zazava/app-server/parse-error",
                "zazava/app-server/parse-error", "zazava/app-server/parse-error", "x/stringId",
                "item/commandExecution/requestApproval", "thread/settings/updated", "n/last"}));
  auto events = collected.events();
  const auto& parse_error = events[2].message.at("params").as_object();
  EXPECT_EQ(parse_error.size(), 2u);
  EXPECT_EQ(parse_error.at("raw"), "not json at all");
  EXPECT_EQ(events[4].message.at("params").at("raw"),
            "SUCCESS: The process with PID 12 has been terminated.");
  EXPECT_EQ(events[1].session_key, "w1::p1");
  // An agent's line goes on as the agent wrote it; made-up messages have no
  // text yet.
  ASSERT_TRUE(events.back().message_text);
  EXPECT_EQ(*events.back().message_text, R"({ "method" : "n/last" })");
  EXPECT_FALSE(events[2].message_text);

  // The access settings were cached; the server request waits for its thread.
  EXPECT_EQ(session->access_settings()->find("t1"), (ThreadAccessSettings{"never", "read-only"}));
  EXPECT_TRUE(session->has_pending_server_request(boost::json::value(9)));
  EXPECT_FALSE(runtime_.run(send_app_server_response(session, boost::json::value(9),
                                                     boost::json::object{}, std::string("t1"))));
  EXPECT_TRUE(runtime_.run(send_app_server_response(session, boost::json::value(9),
                                                    boost::json::object{}, std::string("t9"))));
  EXPECT_FALSE(session->has_pending_server_request(boost::json::value(9)));

  // Requests still get their replies; a context is for turn/start alone.
  const auto next_id = session->next_request_id.load();
  auto with_context = runtime_.run(send_app_server_request(
      session, "model/list", boost::json::object{}, TurnStartRouteContext{}));
  ASSERT_FALSE(with_context);
  EXPECT_EQ(with_context.error(), "turn/start requires an exact telemetry route context");
  EXPECT_FALSE(runtime_.run(send_session_request(session, "turn/start", boost::json::object{})));
  EXPECT_EQ(session->next_request_id.load(), next_id) << "a refused request takes no id";
  auto reply = runtime_.run(send_session_request(session, "model/list", nullptr));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->at("id"), next_id);
  EXPECT_EQ(reply->at("result").at("params"), nullptr) << "params null is sent as null";
}

TEST_F(AppServerTest, StderrLinesAndSubscribersSeeTheAgentsOutput) {
  Collected collected;
  SessionPtr session = launch(inputs("noisy", collected.sink()));
  ASSERT_TRUE(session);
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : collected.events()) {
      if (message_method(e.message) == "zazava/app-server/stderr") return true;
    }
    return false;
  }));
  for (const auto& e : collected.events()) {
    if (message_method(e.message) != "zazava/app-server/stderr") continue;
    EXPECT_EQ(e.message.at("params").at("message"), "  warning: something on stderr ");
  }
}

TEST_F(AppServerTest, ClosingFailsWaitingRequestsAndLaterWritesFail) {
  SessionPtr session = launch(inputs("initialize-only"));
  ASSERT_TRUE(session);
  auto waiting = waiting_request(session, "model/list");
  ASSERT_TRUE(waiting.valid());
  ASSERT_TRUE(runtime_.run(close_app_server_session(session)));
  auto failed = waiting.get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "codex app-server session is shutting down");
  auto later = runtime_.run(send_app_server_notification(session, "initialized", std::nullopt));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "codex app-server transport is closed");
  EXPECT_TRUE(runtime_.run(close_app_server_session(session))) << "a second close is a no-op";
  EXPECT_FALSE(runtime_.run(workspace_session_alive(session)));
}

TEST_F(AppServerTest, ChildThatDiesFailsItsWaitingRequestsWithTheEndOfItsOutput) {
  SessionPtr session = launch(inputs("initialize-only"));
  ASSERT_TRUE(session);
  auto waiting = waiting_request(session, "thread/list");
  ASSERT_TRUE(waiting.valid());
  const pid_t pid = runtime_.run([](SessionPtr s) -> asio::awaitable<pid_t> {
    auto lock = co_await s->child_lock.lock();
    co_return s->child->pid();
  }(session));
  ::kill(pid, SIGKILL);

  auto failed = waiting.get();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "codex app-server stdout reached EOF");
  EXPECT_FALSE(session->transport_open.load());
  EXPECT_FALSE(runtime_.run(workspace_session_alive(session)));
  auto later = runtime_.run(send_session_request(session, "thread/list", boost::json::object{}));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "codex app-server transport is closed");
  std::lock_guard lock(session->pending_mutex);
  EXPECT_TRUE(session->pending_replies.empty());
}

TEST(VersionProbe, ReadsTheVersionOrExplainsWhyNot) {
  fx::TempDir dir("probe");
  testing::Runtime runtime;
  struct Case {
    std::string script;
    std::expected<std::optional<std::string>, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"echo 'codex-cli 1.2.3'", std::optional<std::string>("codex-cli 1.2.3")},
      {"echo '   '", std::optional<std::string>()},
      {"echo oops; exit 1", std::unexpected(std::string("Codex CLI failed to start: oops"))},
      {"echo '  ' >&2; echo ' msg '; exit 1",
       std::unexpected(std::string("Codex CLI failed to start: msg"))},
      {"exit 1", std::unexpected(std::string("Codex CLI failed to start."))},
      {"echo warn >&2; echo v1", std::optional<std::string>("v1")},
      {"printf 'v\\377'", std::optional<std::string>("v\xEF\xBF\xBD")},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto path = dir.path() / ("probe" + std::to_string(n++));
    std::ofstream(path) << "#!/bin/sh\n" << c.script << "\n";
    ::chmod(path.c_str(), 0755);
    EXPECT_EQ(runtime.run(probe_codex_version(path.string())), c.expected) << c.script;
  }
  EXPECT_EQ(runtime.run(probe_codex_version((dir.path() / "missing").string())),
            std::unexpected(std::string(
                "Codex CLI not found. Install Codex and ensure `codex` is on your PATH.")));
  const auto slow = dir.path() / "slow";
  std::ofstream(slow) << "#!/bin/sh\nsleep 10\n";
  ::chmod(slow.c_str(), 0755);
  const auto start = Clock::now();
  EXPECT_EQ(runtime.run(probe_codex_version(slow.string())),
            std::unexpected(std::string("Timed out while checking Codex CLI.")));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
}

}  // namespace
}  // namespace zazava::agent
