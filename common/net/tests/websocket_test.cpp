#include "common/net/websocket.h"
#include "common/net/http_server.h"
#include "common/net/request_context.h"
#include "common/net/tests/test_client.h"
#include "common/net/tests/websocket_test_client.h"
#include "common/net/websocket_connection.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace zazava::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::WebSocketTestClient;

class WebSocketFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& router = app_->router();
    // Echoes every message; refuses clients that do not say who they are.
    router.route(http::verb::get, "/echo", [this](RequestContext& ctx) -> asio::awaitable<Outcome> {
      if (!ctx.header("X-Client")) co_return make_text_response(http::status::forbidden, "who?");
      co_return accept_websocket(
          [this](WebSocket& ws) -> asio::awaitable<void> {
            auto connection = WebSocketConnection::create(ws);
            remember(connection);
            co_await connection->run([connection](std::string message) -> asio::awaitable<void> {
              connection->send("echo:" + message);
              co_return;
            });
            sessions_ended_.fetch_add(1);
          },
          WebSocketOptions{.max_message_bytes = 1024});
    });
    // Never reads the client's messages and queues at most eight.
    router.route(http::verb::get, "/flood", [this](RequestContext&) -> asio::awaitable<Outcome> {
      co_return accept_websocket([this](WebSocket& ws) -> asio::awaitable<void> {
        auto connection = WebSocketConnection::create(ws, {.max_queued_messages = 8});
        remember(connection);
        co_await connection->run([](std::string) -> asio::awaitable<void> { co_return; });
        sessions_ended_.fetch_add(1);
      });
    });
    server_ = std::make_unique<HttpServer>(io_.get_executor(), app_);
    ASSERT_TRUE(server_->listen({asio::ip::make_address("127.0.0.1"), 0}));
    endpoint_ = server_->local_endpoints().at(0);
    server_->start();
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    server_->stop_handle().request_stop(false);
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
      thread.join();
  }

  void remember(std::shared_ptr<WebSocketConnection> connection) {
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
  }
  std::shared_ptr<WebSocketConnection> last_connection() {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (connection_) return connection_;
      }
      std::this_thread::sleep_for(2ms);
    }
    return nullptr;
  }
  bool wait_for_sessions_ended(int count) {
    for (int i = 0; i < 1000 && sessions_ended_.load() < count; ++i)
      std::this_thread::sleep_for(5ms);
    return sessions_ended_.load() >= count;
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::unique_ptr<HttpServer> server_;
  asio::ip::tcp::endpoint endpoint_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::shared_ptr<WebSocketConnection> connection_;
  std::atomic<int> sessions_ended_{0};
};

TEST_F(WebSocketFixture, HandlerDecidesAndTheSessionTakesTheConnectionOver) {
  WebSocketTestClient refused(endpoint_, "/echo");
  EXPECT_FALSE(refused.is_open());
  EXPECT_EQ(refused.refused_status(), 403);

  // A plain request to a WebSocket route is told to upgrade.
  testing::TestClient plain(endpoint_);
  auto answer = plain.request("GET", "/echo", "X-Client: plain\r\n");
  EXPECT_EQ(answer.result(), http::status::upgrade_required);

  WebSocketTestClient client(endpoint_, "/echo", {{"X-Client", "test"}});
  ASSERT_TRUE(client.is_open());
  ASSERT_TRUE(client.send("one"));
  ASSERT_TRUE(client.send("two"));
  EXPECT_EQ(client.receive(), "echo:one");
  EXPECT_EQ(client.receive(), "echo:two");

  // Messages queued from another thread arrive in order.
  auto connection = last_connection();
  ASSERT_NE(connection, nullptr);
  std::thread sender([connection] {
    for (int i = 0; i < 100; ++i)
      connection->send("push " + std::to_string(i));
  });
  sender.join();
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(client.receive(), "push " + std::to_string(i));

  client.close();
  EXPECT_TRUE(wait_for_sessions_ended(1));
  EXPECT_FALSE(connection->send("late"));
}

TEST_F(WebSocketFixture, OversizedMessageEndsTheConnection) {
  WebSocketTestClient client(endpoint_, "/echo", {{"X-Client", "test"}});
  ASSERT_TRUE(client.is_open());
  ASSERT_TRUE(client.send(std::string(1024, 'x')));
  EXPECT_EQ(client.receive(), "echo:" + std::string(1024, 'x'));
  client.send(std::string(1025, 'x'));
  EXPECT_EQ(client.receive(), std::nullopt);
  EXPECT_TRUE(wait_for_sessions_ended(1));
}

TEST_F(WebSocketFixture, PeerThatDoesNotReadIsDroppedInsteadOfQueuedWithoutBound) {
  WebSocketTestClient client(endpoint_, "/flood");
  ASSERT_TRUE(client.is_open());
  auto connection = last_connection();
  ASSERT_NE(connection, nullptr);
  const std::string chunk(64 * 1024, 'y');
  bool refused = false;
  for (int i = 0; i < 20'000 && !refused; ++i)
    refused = !connection->send(chunk);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(connection->is_open());
  EXPECT_TRUE(wait_for_sessions_ended(1));
}

TEST_F(WebSocketFixture, StoppingTheServerClosesOpenSockets) {
  WebSocketTestClient client(endpoint_, "/echo", {{"X-Client", "test"}});
  ASSERT_TRUE(client.is_open());
  auto stopped = asio::co_spawn(io_, server_->stop_handle().stop(true), asio::use_future);
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(client.receive(), std::nullopt);
}

}  // namespace
}  // namespace zazava::net
