// The desktop side of detached sessions against a fake workspace session
// broker on loopback: requests with reopen and retry, notifications,
// responses, closing, the subscription stream, and the diagnostics picture.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/agent/session/agent_sessions.h"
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

  SessionPtr open_detached(FakeBroker& broker) {
    write_info(broker.port());
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = "/tmp";
    settings::ProviderProfile profile;
    profile.id = "detached::tab::1";
    auto session = runtime_.run(ensure_workspace_session_broker(
        dir_.path(),
        [this](AppServerEvent e) {
          std::lock_guard lock(mutex_);
          events_.push_back(std::move(e));
        },
        workspace, "0.1.0", profile, {{"ZAZAVA_PROVIDER_TOKEN_X", "secret"}}, "fp", std::nullopt,
        "detached::tab::1"));
    EXPECT_TRUE(session) << session.error();
    return session ? *session : nullptr;
  }

  fx::TempDir dir_{"broker"};
  // Declared before the runtime so that the sink's storage outlives the
  // runtime's threads.
  std::mutex mutex_;
  std::vector<AppServerEvent> events_;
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
      R"({"kind":"appEvent","payload":{"workspaceId":"w1","profileId":"detached::tab::1",)"
      R"("sessionKey":"w1::detached::tab::1","seq":99,"message":{"method":"thread/settings/updated",)"
      R"("params":{"threadId":"t1","threadSettings":{"approvalPolicy":"never","sandboxPolicy":{"type":"x"}}}}}})"};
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

TEST_F(BrokerClientTest, NoBrokerMeansNoDetachedSession) {
  app_state::WorkspaceEntry workspace;
  workspace.id = "w1";
  settings::ProviderProfile profile;
  profile.id = "detached::tab::1";
  auto session = runtime_.run(ensure_workspace_session_broker(
      dir_.path(), {}, workspace, "0.1.0", profile, {}, "fp", std::nullopt, "detached::tab::1"));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "Timed out waiting for workspace session broker");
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
  auto references = collect_detached_tab_references({saved, attached_only}, {{"a", "Open A"}});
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

#include "desktop/agent/session/broker_hosted_session.h"

namespace zazava::agent {
namespace {

TEST(BrokerHostedSession, EventsReachTheSubscribersPresentWithTelemetryAfterThem) {
  fx::TempDir dir("hosted");
  testing::Runtime runtime;
  const auto lines = dir.path() / "lines.txt";
  std::ofstream(lines) << R"({"method":"turn/started","params":{"threadId":"t1"}})"
                       << "\n"
                       << R"({"method":"turn/completed","params":{"threadId":"t1"}})"
                       << "\n";
  ::setenv("FAKE_APP_SERVER_LINES", lines.c_str(), 1);
  ::setenv("FAKE_APP_SERVER_DELAY_MS", "300", 1);
  ::setenv("FAKE_APP_SERVER_MODE", "replay", 1);
  BrokerHostedLaunch launch;
  launch.session_key = "detached::tab::1";
  launch.entry.id = "w1";
  launch.entry.path = dir.path().string();
  launch.entry.codex_bin = fx::fake_script("fake_app_server.py").string();
  launch.client_version = "0.1.0";
  launch.profile.id = "detached::tab::1";
  std::atomic<int> telemetry_calls{0};
  auto entry = runtime.run(spawn_broker_hosted_session(
      launch, [&](const AppServerEvent& event) -> std::optional<boost::json::value> {
        ++telemetry_calls;
        if (message_method(event.message) != "turn/completed") return std::nullopt;
        return boost::json::object{
            {"workspaceId", "w1"}, {"threadId", "t1"}, {"turnId", "u"}, {"completedAtMs", 1}};
      }));
  ASSERT_TRUE(entry) << entry.error();
  std::mutex mutex;
  std::vector<std::string> kinds;
  (*entry)->add_subscriber([&](const boost::json::value& event) {
    std::lock_guard lock(mutex);
    kinds.emplace_back(event.at("kind").as_string());
    if (event.at("kind") == "appEvent")
      kinds.back() += " " + std::string(message_method(event.at("payload").at("message")));
    return true;
  });
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return kinds.size() == 3;
  }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(kinds, (std::vector<std::string>{"appEvent turn/started", "appEvent turn/completed",
                                               "telemetryUpdated"}))
        << "the connected event came before the subscription and is not replayed";
  }
  EXPECT_GE(telemetry_calls.load(), 3) << "the connected event fed the telemetry too";
  EXPECT_GE((*entry)->last_activity_at_ms(), (*entry)->created_at_ms());
  EXPECT_EQ((*entry)->session()->session_key(), "w1::detached::tab::1");
  runtime.run(close_app_server_session((*entry)->session()));
}

}  // namespace
}  // namespace zazava::agent
