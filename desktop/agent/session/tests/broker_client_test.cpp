// The desktop side of detached sessions against a fake workspace session
// broker on loopback: requests with reopen and retry, notifications,
// responses, closing, the subscription stream, and the diagnostics picture.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/process/runtime_job.h"
#include "desktop/agent/session/agent_sessions.h"
#include "desktop/agent/session/broker_launch.h"
#include "desktop/agent/session/detached_diagnostics.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

namespace fx = zazava::testing;
using tcp = asio::ip::tcp;
using testing::eventually;

// Answers one JSON line per connection with what `handle` returns; a
// "subscribe" connection gets the stream lines of `stream` instead.
class FakeBroker {
 public:
  using Handler = std::function<boost::json::value(const boost::json::object&)>;

  FakeBroker(asio::any_io_executor executor, Handler handle)
      : acceptor_(executor, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
        handle_(std::move(handle)) {
    asio::co_spawn(executor, accept_loop(), asio::detached);
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::vector<boost::json::object> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> stream;
  std::string token = "tok";

 private:
  asio::awaitable<void> accept_loop() {
    while (true) {
      auto socket = co_await acceptor_.async_accept(asio::use_awaitable);
      asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), asio::detached);
    }
  }
  asio::awaitable<void> serve(tcp::socket socket) {
    asio::streambuf buffer;
    co_await asio::async_read_until(socket, buffer, '\n', asio::use_awaitable);
    std::string line(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    auto request = boost::json::parse(line).as_object();
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    if (request.at("kind") == "ping" && request.contains("challenge")) {
      const std::string challenge(request.at("challenge").as_string());
      const bool proven = request.at("token").as_string() ==
                          broker_token_proof(token, kClientProofRole, challenge).c_str();
      const auto answer =
          proven ? boost::json::serialize(boost::json::object{
                       {"ok", true},
                       {"data",
                        {{"pong", true},
                         {"proof", broker_token_proof(token, kBrokerProofRole, challenge)}}}})
                 : std::string(R"({"ok":false,"error":"invalid token"})");
      co_await asio::async_write(socket, asio::buffer(answer + "\n"), asio::use_awaitable);
      co_return;
    }
    if (request.at("kind") == "subscribe") {
      for (const auto& event : stream)
        co_await asio::async_write(socket, asio::buffer(event + "\n"), asio::use_awaitable);
      asio::steady_timer hold(socket.get_executor(), std::chrono::seconds(30));
      boost::system::error_code ec;
      co_await hold.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      co_return;
    }
    const std::string answer = boost::json::serialize(handle_(request)) + "\n";
    co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
  }

  tcp::acceptor acceptor_;
  Handler handle_;
  std::mutex mutex_;
  std::vector<boost::json::object> requests_;
};

boost::json::value ok(boost::json::value data = nullptr) {
  return boost::json::object{{"ok", true}, {"data", std::move(data)}};
}
boost::json::value failure(std::string error) {
  return boost::json::object{{"ok", false}, {"error", std::move(error)}};
}

class BrokerClientTest : public ::testing::Test {
 protected:
  void write_info(std::uint16_t port, std::uint32_t version = kBrokerProtocolVersion) {
    std::ofstream(dir_.path() / kBrokerInfoFileName)
        << boost::json::serialize(boost::json::object{{"protocolVersion", version},
                                                      {"port", port},
                                                      {"token", "tok"},
                                                      {"pid", 42},
                                                      {"startedAtMs", 7}});
  }

  static DetachedOpenParameters open_parameters() {
    DetachedOpenParameters open;
    open.entry.id = "w1";
    open.entry.name = "w1";
    open.entry.path = "/tmp";
    open.client_version = "0.1.0";
    open.profile.id = "detached::tab::1";
    open.runtime_fingerprint = "fp";
    open.launch_env = {{"ZAZAVA_PROVIDER_TOKEN_X", "secret"}};
    return open;
  }

  DetachedSessionSinks sinks() {
    return {[this](AppServerEvent e) {
              std::lock_guard lock(mutex_);
              events_.push_back(std::move(e));
            },
            [this](const ThreadTelemetryUpdatedEvent& e) {
              std::lock_guard lock(mutex_);
              telemetry_.push_back(e);
              event_order_.push_back("telemetry");
            }};
  }

  SessionPtr open_detached(FakeBroker& broker) {
    write_info(broker.port());
    auto session = runtime_.run(ensure_workspace_session_broker(
        {dir_.path(), {}}, sinks(), "detached::tab::1", open_parameters()));
    EXPECT_TRUE(session) << session.error();
    return session ? *session : nullptr;
  }

  fx::TempDir dir_{"broker"};
  // Declared before the runtime so that the sink's storage outlives the
  // runtime's threads.
  std::mutex mutex_;
  std::vector<AppServerEvent> events_;
  std::vector<ThreadTelemetryUpdatedEvent> telemetry_;
  std::vector<std::string> event_order_;
  testing::Runtime runtime_;
};

TEST_F(BrokerClientTest, LostSessionIsReopenedOnceAndTheRequestRetried) {
  int requests = 0;
  FakeBroker broker(
      runtime_.executor(), [&](const boost::json::object& request) -> boost::json::value {
        const auto kind = request.at("kind").as_string();
        if (request.at("token") != "tok") return failure("invalid token");
        if (kind == "ping") return ok();
        if (kind == "open")
          return ok(boost::json::object{{"sessionKey", request.at("session_key")},
                                        {"safePaginatedThreadHistoryCreation", true}});
        if (kind == "request") {
          if (++requests == 1) return failure("Session Not Found: detached::tab::1");
          return ok(boost::json::object{{"id", 1}, {"result", {{"echo", request.at("method")}}}});
        }
        if (kind == "notification") return failure("agent gone");
        if (kind == "response") return ok();
        if (kind == "close") return boost::json::object{{"ok", false}};
        if (kind == "listSessions") return ok(boost::json::array{});
        return failure("unexpected");
      });
  broker.stream = {
      R"({"kind":"telemetryUpdated","payload":{"workspaceId":"w1","threadId":"t1","turnId":"u1","completedAtMs":5}})",
      R"({"kind":"appEvent","payload":{"workspaceId":"elsewhere","profileId":"other",)"
      R"("sessionKey":"elsewhere::other","seq":99,"message":{"method":"thread/settings/updated",)"
      R"("params":{"threadId":"t1","threadSettings":{"approvalPolicy":"never","sandboxPolicy":{"type":"x"}}}}}})",
      "   ",
      R"({"kind":"appEvent","payload":{"workspaceId":"w1","profileId":"p","sessionKey":"s","message":{"method":"late"}}})"};
  SessionPtr session = open_detached(broker);
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->attached());
  EXPECT_TRUE(session->paginated_history.load());

  // The subscription delivers the broker's events and caches access settings.
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex_);
    return !events_.empty();
  }));
  EXPECT_EQ(session->access_settings()->find("t1"), (ThreadAccessSettings{"never", "x"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  {
    std::lock_guard lock(mutex_);
    ASSERT_EQ(telemetry_.size(), 1u);
    EXPECT_EQ(telemetry_[0].turn_id, "u1");
    EXPECT_EQ(event_order_.front(), "telemetry");
    ASSERT_EQ(events_.size(), 1u) << "a blank line ends the subscription";
    EXPECT_EQ(events_[0].workspace_id, "w1");
    EXPECT_EQ(events_[0].profile_id, "detached::tab::1");
    EXPECT_EQ(events_[0].session_key, "w1::detached::tab::1");
    EXPECT_FALSE(events_[0].seq);
  }

  auto reply = runtime_.run(send_session_request(session, "model/list", boost::json::object{}));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->at("result").at("echo"), "model/list");
  int opens = 0;
  for (const auto& r : broker.requests())
    opens += r.at("kind") == "open";
  EXPECT_EQ(opens, 2) << "the first open and one reopen";
  for (const auto& r : broker.requests()) {
    if (r.at("kind") != "open") continue;
    EXPECT_EQ(r.at("launch_env").at("ZAZAVA_PROVIDER_TOKEN_X"), "secret");
    EXPECT_EQ(r.at("default_codex_bin"), nullptr);
  }

  auto notified = runtime_.run(send_app_server_notification(session, "initialized", std::nullopt));
  ASSERT_FALSE(notified);
  EXPECT_EQ(notified.error(), "agent gone");
  EXPECT_TRUE(runtime_.run(
      send_app_server_response(session, boost::json::value("7"), boost::json::object{})));
  auto closed = runtime_.run(close_app_server_session(session));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "Detached workspace session close failed");
  EXPECT_FALSE(runtime_.run(workspace_session_alive(session)));
}

TEST_F(BrokerClientTest, ShutdownRequestCarriesTheTokenAndReportsRefusals) {
  bool refuse = false;
  FakeBroker broker(runtime_.executor(), [&](const boost::json::object&) -> boost::json::value {
    return refuse ? failure("busy") : ok();
  });
  write_info(broker.port());
  auto info = read_broker_info(dir_.path());
  ASSERT_TRUE(info) << info.error();
  EXPECT_TRUE(runtime_.run(shutdown_workspace_session_broker(*info)));
  EXPECT_EQ(broker.requests().back().at("kind"), "shutdown");
  EXPECT_EQ(broker.requests().back().at("token"), "tok");
  refuse = true;
  auto refused = runtime_.run(shutdown_workspace_session_broker(*info));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "busy");
}

TEST_F(BrokerClientTest, ABrokerOfAnotherProtocolIsShutDownAndANewOneStartedInTheRuntimeJob) {
  std::atomic<int> shutdowns{0};
  FakeBroker old(runtime_.executor(),
                 [&](const boost::json::object& request) -> boost::json::value {
                   if (request.at("kind") == "shutdown") ++shutdowns;
                   return ok();
                 });
  write_info(old.port(), 4);
  // A "broker" that records how it was started (its arguments, token, owner
  // and process group) and never publishes itself.
  const auto record = dir_.path() / "started.txt";
  const auto program = dir_.path() / "broker.sh";
  std::ofstream(program) << "#!/bin/sh\ngroup=$(cut -d' ' -f5 /proc/$$/stat)\n"
                         << "printf '%s\\n' \"$@\" \"$ZAZAVA_SESSION_BROKER_TOKEN\" "
                         << "\"$ZAZAVA_OWNER_PID\" \"$group\" > " << record.string() << "\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto started = std::chrono::steady_clock::now();
  auto session = runtime_.run(ensure_workspace_session_broker(
      {dir_.path(), program}, sinks(), "detached::tab::1", open_parameters()));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "Timed out waiting for workspace session broker");
  EXPECT_GE(std::chrono::steady_clock::now() - started, kBrokerStartAttempts * kBrokerStartPoll);
  EXPECT_EQ(shutdowns.load(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kBrokerInfoFileName));
  std::ifstream in(record);
  std::string role, info_path, token, owner, group;
  for (std::string* line : {&role, &info_path, &token, &owner, &group})
    std::getline(in, *line);
  EXPECT_EQ(role, "__workspace_session_broker");
  EXPECT_EQ(info_path, (dir_.path() / kBrokerInfoFileName).string());
  EXPECT_EQ(token.size(), 36u) << "a version-4 UUID, in the environment only";
  // It ends with this process: owned by it, and a member of its runtime job.
  EXPECT_EQ(owner, std::to_string(::getpid()));
  auto job_group = process::runtime_job_process_group();
  ASSERT_TRUE(job_group) << job_group.error();
  EXPECT_EQ(group, std::to_string(*job_group));
}

TEST_F(BrokerClientTest, ABrokerThatCannotProveItsTokenIsNotUsed) {
  FakeBroker impostor(runtime_.executor(),
                      [](const boost::json::object&) -> boost::json::value { return ok(); });
  impostor.token = "another";
  write_info(impostor.port());
  auto info = read_broker_info(dir_.path());
  ASSERT_TRUE(info);
  EXPECT_FALSE(runtime_.run(ping_workspace_session_broker(*info)));
  for (const auto& request : impostor.requests()) {
    EXPECT_NE(request.at("token"), "tok") << "the token itself never goes on the wire";
  }
}

TEST_F(BrokerClientTest, ExchangesFollowTheReplyRule) {
  FakeBroker broker(runtime_.executor(),
                    [](const boost::json::object& request) -> boost::json::value {
                      const auto kind = request.at("kind").as_string();
                      if (kind == "listSessions") return boost::json::object{{"ok", true}};
                      if (kind == "shutdown") return failure("invalid token");
                      if (kind == "open") return boost::json::object{{"ok", true}};
                      return boost::json::object{{"ok", false}};
                    });
  write_info(broker.port());
  const auto info = *read_broker_info(dir_.path());
  auto sessions = runtime_.run(list_broker_sessions(info));
  ASSERT_TRUE(sessions);
  EXPECT_TRUE(sessions->empty());
  EXPECT_EQ(runtime_.run(shutdown_workspace_session_broker(info)).error(), "invalid token");
  EXPECT_EQ(runtime_.run(open_detached_session(info, "k", open_parameters())).error(),
            "Detached workspace session open returned no data");
  EXPECT_EQ(runtime_.run(close_detached_session(info, "k")).error(),
            "Detached workspace session close failed");
  EXPECT_EQ(runtime_.run(reap_detached_workspace_orphans(info, {})).error(),
            "Detached workspace session orphan reap failed");
  EXPECT_EQ(
      runtime_.run(send_detached_session_request(info, "k", "m", nullptr, std::nullopt)).error(),
      "Detached workspace session request failed");
  EXPECT_EQ(runtime_.run(forward_broker_notification(info, "k", "m", std::nullopt)).error(),
            "Detached workspace session notification failed");
  EXPECT_EQ(runtime_.run(forward_broker_response(info, "k", 1, nullptr)).error(),
            "Detached workspace session response failed");

  // A refused connection is answered at once; a silent listener by the time limit.
  BrokerInfo closed = info;
  {
    tcp::acceptor gone(runtime_.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    closed.port = gone.local_endpoint().port();
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(runtime_.run(ping_workspace_session_broker(closed)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  tcp::acceptor silent(runtime_.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  BrokerInfo hanging = info;
  hanging.port = silent.local_endpoint().port();
  const WorkspaceBrokerRequest ping = BrokerPingRequest{"tok", std::nullopt};
  auto timed_out = runtime_.run(send_broker_request(hanging, ping, std::chrono::seconds(1)));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), "detached broker request timed out after 1s");
  // A detached request waits its method's 20 s; the exchange's own limit,
  // equal to it, names the failure.
  auto unanswered = runtime_.run(send_detached_request_with_timeout(
      hanging, "k", "model/list", boost::json::object{}, std::nullopt));
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error(), "detached broker request timed out after 20s");
}

TEST_F(BrokerClientTest, RawRepliesAreTrimmedAndAnEndWithoutReplyIsNamed) {
  struct Case {
    std::string reply;
    std::optional<std::string> error;
  } cases[] = {
      {"  {\"ok\":true}  \r\n", std::nullopt},
      {"\n", "EOF while parsing"},
      {"", "broker connection closed"},
  };
  for (const auto& c : cases) {
    tcp::acceptor listener(runtime_.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::co_spawn(
        runtime_.executor(),
        [&listener, reply = c.reply]() -> asio::awaitable<void> {
          auto socket = co_await listener.async_accept(asio::use_awaitable);
          asio::streambuf buffer;
          co_await asio::async_read_until(socket, buffer, '\n', asio::use_awaitable);
          if (!reply.empty()) {
            co_await asio::async_write(socket, asio::buffer(reply + "second line\n"),
                                       asio::use_awaitable);
          }
        },
        asio::detached);
    BrokerInfo info{5, listener.local_endpoint().port(), "tok", 1, 1};
    const WorkspaceBrokerRequest ping = BrokerPingRequest{"tok", std::nullopt};
    auto reply = runtime_.run(with_broker_timeout(info, ping));
    if (!c.error) {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_TRUE(reply->ok);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_NE(reply.error().find(*c.error), std::string::npos) << reply.error();
    }
  }
}

TEST_F(BrokerClientTest, DiagnosticsPictureInEverySituation) {
  // No info file.
  auto none = runtime_.run(collect_detached_workspace_diagnostics(dir_.path(), {}));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->info_file_present);
  EXPECT_FALSE(none->stale_broker_info);
  EXPECT_FALSE(none->last_error);

  // An info file that is not JSON.
  std::ofstream(dir_.path() / kBrokerInfoFileName) << "not json";
  auto broken = runtime_.run(collect_detached_workspace_diagnostics(dir_.path(), {}));
  ASSERT_TRUE(broken);
  EXPECT_TRUE(broken->info_file_present && broken->stale_broker_info);
  EXPECT_TRUE(broken->last_error.has_value());

  // Nothing listens on the port.
  {
    tcp::acceptor closed(runtime_.executor(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    write_info(closed.local_endpoint().port());
  }
  auto stale = runtime_.run(collect_detached_workspace_diagnostics(dir_.path(), {}));
  ASSERT_TRUE(stale);
  EXPECT_TRUE(stale->stale_broker_info);
  EXPECT_FALSE(stale->broker_reachable);
  EXPECT_EQ(stale->broker_pid, 42u);

  // A broker with three sessions, one referenced by a saved and an open tab.
  FakeBroker broker(
      runtime_.executor(), [](const boost::json::object& request) -> boost::json::value {
        if (request.at("kind") == "ping") return ok();
        auto session = [](const char* key, std::optional<std::uint64_t> created) {
          boost::json::object s{{"sessionKey", key},    {"workspaceId", "w1"},
                                {"workspaceName", "W"}, {"workspacePath", "/w"},
                                {"profileId", key},     {"childPid", nullptr},
                                {"childAlive", true},   {"lastActivityAtMs", 5}};
          s["createdAtMs"] = created ? boost::json::value(*created) : boost::json::value(nullptr);
          return s;
        };
        return ok(boost::json::array{session("detached::tab::b", 10),
                                     session("detached::tab::a", 10),
                                     session("detached::tab::old", std::nullopt)});
      });
  write_info(broker.port());
  app_state::PersistedChatTab saved;
  saved.id = "a";
  saved.label = "Saved A";
  saved.host_window_id = "main";
  saved.terminal_runtime_mode_override = "detached";
  app_state::PersistedChatTab attached_only = saved;
  attached_only.id = "b";
  attached_only.terminal_runtime_mode_override = std::nullopt;
  auto references = [&] {
    return collect_detached_tab_references({saved, attached_only}, {{"a", "Open A"}});
  };
  auto picture = runtime_.run(collect_detached_workspace_diagnostics(dir_.path(), references));
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_TRUE(picture->broker_reachable);
  ASSERT_EQ(picture->sessions.size(), 3u);
  EXPECT_EQ(picture->sessions[0].session_key, "detached::tab::a");
  EXPECT_EQ(picture->sessions[1].session_key, "detached::tab::b");
  EXPECT_EQ(picture->sessions[2].session_key, "detached::tab::old");
  const auto& a = picture->sessions[0];
  EXPECT_TRUE(a.referenced_by_live_tab && a.referenced_by_persisted_tab && !a.ghost);
  EXPECT_EQ(a.tab_label, "Saved A");
  EXPECT_TRUE(picture->sessions[1].ghost);
  EXPECT_EQ(picture->referenced_sessions, 1u);
  EXPECT_EQ(picture->ghost_sessions, 2u);
  const std::string written = json::to_json(*picture);
  EXPECT_NE(written.find(R"("childPid":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("lastError":null)"), std::string::npos);
}

}  // namespace
}  // namespace zazava::agent
