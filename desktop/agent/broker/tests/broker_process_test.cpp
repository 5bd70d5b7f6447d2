// The broker process as the desktop meets it: the `zazava` executable in its
// broker role, hosting fake agents (tests/fakes/fake_app_server.py).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <SQLiteCpp/Statement.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include "desktop/agent/broker/tests/broker_test_support.h"
#include "desktop/agent/session/broker_client.h"
#include "desktop/agent/session/tests/session_test_support.h"

namespace zazava::agent {
namespace {

using testing::BrokerFolder;
using testing::BrokerProcess;
using testing::exchange_lines;
using testing::process_alive;
using testing::RawConnection;
using testing::wait_until;

constexpr std::string_view kKey = "detached::tab::1";

DetachedOpenParameters open_parameters(const BrokerFolder& folder,
                                       std::string fingerprint = "fp1") {
  DetachedOpenParameters open;
  open.entry.id = "w1";
  open.entry.name = "Workspace";
  open.entry.path = folder.data_dir().string();
  open.default_codex_bin = BrokerFolder::fake_agent().string();
  open.client_version = "0.1.0";
  open.profile.id = std::string(kKey);
  open.profile.label = "Detached";
  open.runtime_fingerprint = std::move(fingerprint);
  return open;
}

std::string request_line(const WorkspaceBrokerRequest& request) {
  return json::to_json(request);
}

boost::json::value parsed(const std::string& line) {
  return boost::json::parse(line);
}

class BrokerProcessTest : public ::testing::Test {
 protected:
  std::unique_ptr<BrokerProcess> start(std::map<std::string, std::string> env = {},
                                       std::vector<std::string> args = {}) {
    env.emplace("FAKE_APP_SERVER_MODE", "echo");
    auto broker =
        std::make_unique<BrokerProcess>(folder_, "token-1", std::move(env), std::move(args));
    EXPECT_TRUE(broker->read_info()) << "the broker published no info file";
    return broker;
  }

  std::vector<DetachedWorkspaceSessionSnapshot> list(const BrokerInfo& info) {
    auto sessions = runtime_.run(list_broker_sessions(info));
    EXPECT_TRUE(sessions) << sessions.error();
    return sessions ? *sessions : std::vector<DetachedWorkspaceSessionSnapshot>{};
  }

  BrokerFolder folder_;
  testing::Runtime runtime_;
};

TEST_F(BrokerProcessTest, InfoFileIsPrivatePrettyAndOfThisProtocol) {
  auto broker = start();
  struct stat st {};
  ASSERT_EQ(::stat(folder_.info_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto text = read_file(folder_.info_path()).value();
  EXPECT_EQ(text.rfind("{\n  \"protocolVersion\": 5,\n  \"port\": ", 0), 0u) << text;
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(broker->info().token, "token-1");
  // Its own log file.
  EXPECT_TRUE(wait_until([&] {
    return folder_.log_text().find("workspace session broker listening") != std::string::npos;
  }));
}

TEST_F(BrokerProcessTest, BadClientsAreRefusedAndTheOthersServed) {
  auto broker = start();
  const auto info = broker->info();
  const auto ping = [&](std::string token) {
    return request_line(BrokerPingRequest{std::move(token), std::nullopt});
  };

  auto refused = exchange_lines(info.port, ping("token-1 "));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(parsed(refused[0]), boost::json::parse(R"({"ok":false,"error":"invalid token"})"));

  auto malformed = exchange_lines(info.port, R"({"kind":"ping","token":)");
  ASSERT_EQ(malformed.size(), 1u);
  EXPECT_EQ(parsed(malformed[0]).at("ok"), false);
  EXPECT_NE(parsed(malformed[0]).at("error").as_string().find("line 1"), std::string::npos);

  auto unknown = exchange_lines(info.port, R"({"kind":"listsessions","token":"token-1"})");
  EXPECT_NE(unknown[0].find("expected one of `ping`, `open`, `request`"), std::string::npos);

  // A line beyond the bound is refused without being held in full.
  {
    std::string huge(64 * 1024 * 1024 + 4096, 'x');
    try {
      (void)exchange_lines(info.port, huge, true);
    } catch (const std::exception&) {
      // The broker may close while we still write.
    }
  }
  EXPECT_TRUE(wait_until(
      [&] { return folder_.log_text().find("line exceeds 67108864 bytes") != std::string::npos; }));

  // A client that says nothing, and one that sends two lines.
  (void)exchange_lines(info.port, "", true);
  auto two = exchange_lines(info.port, ping("token-1") + "\n" + ping("token-1"));
  EXPECT_EQ(two.size(), 1u);

  // The broker still serves, and proves it holds the token.
  auto good = exchange_lines(info.port, ping("token-1"));
  EXPECT_EQ(parsed(good[0]), boost::json::parse(R"({"ok":true,"data":{"pong":true}})"));
  EXPECT_TRUE(runtime_.run(ping_workspace_session_broker(info)));
  auto impostor = info;
  impostor.token = "token-2";
  EXPECT_FALSE(runtime_.run(ping_workspace_session_broker(impostor)));
  EXPECT_TRUE(process_alive(broker->pid()));
}

TEST_F(BrokerProcessTest, SessionsAreOpenedReusedRespawnedAndClosed) {
  auto broker = start();
  const auto info = broker->info();
  const std::string key(kKey);

  auto opened = runtime_.run(open_detached_session(info, key, open_parameters(folder_)));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_TRUE(*opened) << "codex-cli 0.169.0 has paginated history";
  auto sessions = list(info);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session_key, key);
  EXPECT_EQ(sessions[0].workspace_name, "Workspace");
  EXPECT_TRUE(sessions[0].child_alive);
  ASSERT_TRUE(sessions[0].child_pid);
  const auto first_child = static_cast<pid_t>(*sessions[0].child_pid);

  // The same fingerprint reuses the child; requests reach it.
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_))));
  EXPECT_EQ(list(info)[0].child_pid, sessions[0].child_pid);
  auto answer = runtime_.run(send_detached_request_with_timeout(
      info, key, "thread/read", boost::json::object{{"threadId", "t1"}}, std::nullopt));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->at("result").at("method"), "thread/read");
  EXPECT_TRUE(runtime_.run(forward_broker_notification(info, key, "initialized", std::nullopt)));

  // The turn-start route rule, and an unknown key.
  struct Refusal {
    std::string key, method;
    std::optional<TurnStartRouteContext> context;
    std::string error;
  } refusals[] = {
      {key, "turn/start", std::nullopt,
       "detached turn/start requests require an exact telemetry route context"},
      {key, "thread/read", TurnStartRouteContext{},
       "turn telemetry route context is only valid for turn/start"},
      {"detached::tab::none", "thread/read", std::nullopt, "session not found"},
  };
  for (const auto& r : refusals) {
    auto refused = runtime_.run(
        send_detached_session_request(info, r.key, r.method, boost::json::object{}, r.context));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), r.error);
  }
  auto unknown_notification =
      runtime_.run(forward_broker_notification(info, "detached::tab::none", "x", std::nullopt));
  EXPECT_EQ(unknown_notification.error(), "session not found");

  // A changed fingerprint ends the old child before a new one starts.
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_, "fp2"))));
  sessions = list(info);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_NE(sessions[0].child_pid, static_cast<std::uint32_t>(first_child));
  EXPECT_TRUE(wait_until([&] { return !process_alive(first_child); }));

  // A second session, then reaping keeps only the listed key.
  ASSERT_TRUE(
      runtime_.run(open_detached_session(info, "detached::tab::2", open_parameters(folder_))));
  EXPECT_EQ(list(info).size(), 2u);
  EXPECT_TRUE(runtime_.run(reap_detached_workspace_orphans(info, {key})));
  sessions = list(info);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session_key, key);
  const auto child = static_cast<pid_t>(*sessions[0].child_pid);
  EXPECT_TRUE(runtime_.run(close_detached_session(info, key)));
  EXPECT_TRUE(runtime_.run(close_detached_session(info, key))) << "closing twice is fine";
  EXPECT_TRUE(list(info).empty());
  EXPECT_TRUE(wait_until([&] { return !process_alive(child); }));
}

TEST_F(BrokerProcessTest, OpensOfOneNewKeyArrivingTogetherStartOneChild) {
  auto broker = start();
  const auto info = broker->info();
  const std::string key(kKey);
  // The coroutines keep references to their arguments until they end.
  const auto parameters = open_parameters(folder_);
  auto open = [&] {
    return boost::asio::co_spawn(runtime_.executor(), open_detached_session(info, key, parameters),
                                 boost::asio::use_future);
  };
  auto first = open(), second = open();
  auto a = first.get(), b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  const auto sessions = list(info);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session_key, key);
  // The second waited for the first and found its session.
  const std::string log = folder_.log_text();
  std::size_t spawned = 0;
  for (auto at = log.find("spawned codex app-server pid="); at != std::string::npos;
       at = log.find("spawned codex app-server pid=", at + 1)) {
    ++spawned;
  }
  EXPECT_EQ(spawned, 1u) << log;
}

TEST_F(BrokerProcessTest, OnlyTheConfiguredCodexProgramAndSupplierTokensAreAccepted) {
  auto broker = start();
  const auto info = broker->info();
  auto other_program = open_parameters(folder_);
  other_program.default_codex_bin = "/bin/sh";
  auto refused = runtime_.run(open_detached_session(info, std::string(kKey), other_program));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "codex program `/bin/sh` is not the configured codex program");

  auto own_program = open_parameters(folder_);
  own_program.entry.codex_bin = "/usr/bin/env";
  EXPECT_FALSE(runtime_.run(open_detached_session(info, std::string(kKey), own_program)));

  auto preload = open_parameters(folder_);
  preload.launch_env = {{"LD_PRELOAD", "/tmp/x.so"}};
  refused = runtime_.run(open_detached_session(info, std::string(kKey), preload));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "launch environment variable `LD_PRELOAD` is not a supplier token");
  EXPECT_TRUE(list(info).empty());

  auto supplier = open_parameters(folder_);
  supplier.launch_env = {{"ZAZAVA_PROVIDER_TOKEN_ACME", "secret"}};
  supplier.entry.codex_bin = "   ";
  auto accepted = runtime_.run(open_detached_session(info, std::string(kKey), supplier));
  EXPECT_TRUE(accepted) << accepted.error();
}

TEST_F(BrokerProcessTest, AnswersReachOnlyAServerRequestPendingForTheThread) {
  zazava::testing::TempDir lines("broker-lines");
  const auto lines_file = lines.path() / "lines.txt";
  std::ofstream(lines_file)
      << R"({"id":9,"method":"item/commandExecution/requestApproval","params":{"threadId":"t9"}})"
      << "\n";
  auto broker =
      start({{"FAKE_APP_SERVER_MODE", "replay"}, {"FAKE_APP_SERVER_LINES", lines_file.string()}});
  const auto info = broker->info();
  const std::string key(kKey);
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_))));

  const boost::json::value id(9);
  const boost::json::object accept{{"decision", "accept"}};
  auto answer = [&](std::optional<std::string> thread, boost::json::value request_id) {
    return runtime_.run(forward_broker_response(info, key, request_id, accept, thread));
  };
  // Once the agent's request is known, an answer naming another thread is refused...
  ASSERT_TRUE(wait_until([&] {
    auto refused = answer(std::string("t1"), id);
    return !refused && refused.error() == "server request 9 does not belong to thread t1";
  }));
  auto unknown = answer(std::string("t9"), boost::json::value(10));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "no pending server request with id 10");
  // ...its own thread's answer goes through, once.
  auto answered = answer(std::string("t9"), id);
  EXPECT_TRUE(answered) << answered.error();
  EXPECT_FALSE(answer(std::string("t9"), id));
}

TEST_F(BrokerProcessTest, DetachedTurnIsStreamedStoredAndAnnounced) {
  auto broker = start({{"FAKE_APP_SERVER_MODE", "turns"}});
  const auto info = broker->info();
  const std::string key(kKey);
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_))));
  RawConnection stream(info.port, request_line(BrokerSubscribeRequest{info.token, key}));
  // Give the subscription time to be registered before the turn.
  ASSERT_TRUE(wait_until([&] {
    return runtime_
        .run(send_detached_request_with_timeout(info, key, "thread/read", boost::json::object{},
                                                std::nullopt))
        .has_value();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const TurnStartRouteContext route{"provider", "supplier", "gpt-5.4", std::nullopt};
  auto answer = runtime_.run(send_detached_request_with_timeout(
      info, key, "turn/start", boost::json::object{{"threadId", "thread-1"}}, route));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->at("result").at("turn").at("id"), "turn-1");

  std::vector<std::string> kinds;
  std::vector<std::string> methods;
  std::optional<boost::json::value> telemetry;
  while (!telemetry) {
    auto line = stream.read_line();
    ASSERT_TRUE(line) << "the stream ended before the telemetry notice after " << methods.size();
    auto event = json::from_json<WorkspaceBrokerStreamEvent>(*line);
    ASSERT_TRUE(event) << event.error();
    if (auto* app = std::get_if<BrokerAppEvent>(&*event)) {
      methods.emplace_back(message_method(app->payload.message));
    } else {
      telemetry = json::to_value(std::get<BrokerTelemetryUpdated>(*event).payload);
    }
  }
  EXPECT_EQ(methods, (std::vector<std::string>{"turn/started", "item/agentMessage/delta",
                                               "thread/tokenUsage/updated", "turn/completed"}));
  EXPECT_EQ(telemetry->at("turnId"), "turn-1");
  EXPECT_EQ(telemetry->at("threadId"), "thread-1");

  auto pool = app_state::open_app_state_db(folder_.data_dir() / app_state::kAppStateFileName);
  ASSERT_TRUE(pool);
  auto connection = pool->acquire();
  SQLite::Statement row(
      **connection,
      "SELECT model_id, provider_id, input_tokens, output_tokens, status, "
      "pricing_model_ids_json FROM thread_turn_telemetry WHERE turn_id = 'turn-1'");
  ASSERT_TRUE(row.executeStep());
  EXPECT_EQ(row.getColumn(0).getString(), "gpt-5.4");
  EXPECT_EQ(row.getColumn(1).getString(), "provider");
  EXPECT_EQ(row.getColumn(2).getInt64(), 1000);
  EXPECT_EQ(row.getColumn(3).getInt64(), 100);
  EXPECT_EQ(row.getColumn(4).getString(), "completed");
  EXPECT_EQ(row.getColumn(5).getString(), R"(["gpt-5.4"])");
}

TEST_F(BrokerProcessTest, IdleBrokerEndsAndRemovesOnlyItsOwnInfoFile) {
  for (const bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "info file of another broker" : "own info file");
    auto broker = start({}, {"1000", "100"});
    ASSERT_TRUE(broker->read_info());
    if (rewritten) {
      auto other = broker->info();
      other.pid += 1;
      ASSERT_TRUE(write_file_atomically(folder_.info_path(), broker_info_text(other)));
    }
    auto status = broker->wait_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->success());
    EXPECT_EQ(std::filesystem::exists(folder_.info_path()), rewritten);
    std::filesystem::remove(folder_.info_path());
  }
}

TEST_F(BrokerProcessTest, ShutdownClosesTheSessionsAndEndsTheBroker) {
  auto broker = start();
  const auto info = broker->info();
  ASSERT_TRUE(
      runtime_.run(open_detached_session(info, std::string(kKey), open_parameters(folder_))));
  const auto child = static_cast<pid_t>(*list(info)[0].child_pid);
  EXPECT_TRUE(runtime_.run(shutdown_workspace_session_broker(info)));
  auto status = broker->wait_exit(std::chrono::seconds(5));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
  EXPECT_FALSE(std::filesystem::exists(folder_.info_path()));
  EXPECT_FALSE(process_alive(child));
}

TEST_F(BrokerProcessTest, SessionsOutlastTheIdleTimeOutButNotTheOwner) {
  boost::asio::io_context io;
  process::SpawnOptions sleeper;
  sleeper.program = "sleep";
  sleeper.args = {"600"};
  auto owner = process::spawn_process(io.get_executor(), sleeper);
  ASSERT_TRUE(owner) << owner.error();
  const std::string owner_pid = std::to_string(owner->pid());
  auto broker = start({{"ZAZAVA_OWNER_PID", owner_pid},
                       {"ZAZAVA_SESSION_BROKER_IDLE_TIMEOUT_MS", "3000"},
                       {"ZAZAVA_SESSION_BROKER_IDLE_POLL_MS", "100"}});
  const auto info = broker->info();
  const std::string key(kKey);
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_))));
  const auto child = static_cast<pid_t>(*list(info)[0].child_pid);
  RawConnection stream(info.port, request_line(BrokerSubscribeRequest{info.token, key}));

  // A hosted session keeps the broker beyond the idle time-out.
  std::this_thread::sleep_for(std::chrono::milliseconds(4500));
  EXPECT_FALSE(broker->wait_exit(std::chrono::milliseconds(0)));
  EXPECT_TRUE(process_alive(child));

  // Its owner's end ends it, whatever it hosts or streams, and its agent
  // with it; the info file stays for the next starter's ping to discard.
  owner->send_signal(SIGKILL);
  owner->wait();
  auto status = broker->wait_exit(std::chrono::seconds(30));
  ASSERT_TRUE(status) << folder_.log_text();
  EXPECT_TRUE(status->success()) << status->describe();
  EXPECT_TRUE(wait_until([&] { return !process_alive(child); }));
  EXPECT_TRUE(std::filesystem::exists(folder_.info_path()));
  EXPECT_NE(folder_.log_text().find(
                "[zazava lifecycle] owner process is gone; stopping workspace-session-broker "
                "owner_pid=" +
                owner_pid),
            std::string::npos)
      << folder_.log_text();
}

TEST_F(BrokerProcessTest, SlowSubscriberIsDroppedWithAReasonAndTheBrokerServesOn) {
  // Enough events that a client that never reads overflows its queue after
  // the socket buffers are full.
  const auto lines = folder_.data_dir() / "lines.jsonl";
  {
    std::ofstream out(lines);
    const std::string padding(256, 'p');
    for (int n = 0; n < 100'000; ++n) {
      out << R"({"method":"bench/tick","params":{"threadId":"t1","n":)" << n << R"(,"pad":")"
          << padding << "\"}}\n";
    }
  }
  auto broker = start({{"FAKE_APP_SERVER_MODE", "replay"},
                       {"FAKE_APP_SERVER_LINES", lines.string()},
                       {"FAKE_APP_SERVER_DELAY_MS", "1500"}});
  const auto info = broker->info();
  const std::string key(kKey);
  ASSERT_TRUE(runtime_.run(open_detached_session(info, key, open_parameters(folder_))));
  RawConnection stalled(info.port, request_line(BrokerSubscribeRequest{info.token, key}));
  EXPECT_TRUE(wait_until(
      [&] { return folder_.log_text().find("dropping slow subscriber") != std::string::npos; },
      std::chrono::seconds(60)));
  EXPECT_TRUE(runtime_.run(ping_workspace_session_broker(info)));
  EXPECT_EQ(list(info).size(), 1u);
}

}  // namespace
}  // namespace zazava::agent
