// How the server ends the requests it has in hand when their connection
// goes: the client leaving cancels the handler's wait and tells a stream's
// producer, and a graceful stop asks open streams to end with their own
// closing frames instead of cutting them off.

#include "common/net/event_stream.h"
#include "common/net/http_server.h"

#include <gtest/gtest.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zazava::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A blocking client connection of the test's own.
class Client {
 public:
  explicit Client(const asio::ip::tcp::endpoint& endpoint) : socket_(io_) {
    socket_.connect(endpoint);
  }
  void send(const std::string& text) { asio::write(socket_, asio::buffer(text)); }
  // Reads until `text` has arrived, or until the server ends the connection
  // when `text` is empty.
  std::string read_until(std::string_view text = {}) {
    char buffer[1024];
    boost::system::error_code ec;
    while (!ec && (text.empty() || received_.find(text) == std::string::npos)) {
      const auto n = socket_.read_some(asio::buffer(buffer), ec);
      received_.append(buffer, n);
    }
    return received_;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string received_;
};

class ConnectionEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& router = app_->router();
    // Waits half a minute, as a handler waits for a silent supplier.
    router.route(http::verb::get, "/wait", [this](RequestContext& ctx) -> asio::awaitable<Outcome> {
      waiting_.store(true);
      asio::steady_timer timer(co_await asio::this_coro::executor, 30s);
      auto [ec] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
      wait_cancelled_.store(ec == asio::error::operation_aborted);
      saw_client_gone_.store(ctx.client_gone());
      co_return make_text_response(http::status::ok, "waited");
    });
    // One frame, then nothing until the stream is interrupted; a stop gets a
    // closing frame.
    router.route(http::verb::get, "/stream", [this](RequestContext&) -> asio::awaitable<Outcome> {
      auto executor = co_await asio::this_coro::executor;
      auto [writer, stream] = make_event_stream(executor, 4);
      asio::co_spawn(
          executor,
          [](EventWriter writer, ConnectionEndTest* test) -> asio::awaitable<void> {
            co_await writer.send("data: first\n\n");
            const auto why = co_await writer.interrupted();
            if (why == StreamInterruption::kServerStopping)
              co_await writer.send("data: failed\n\n");
            co_await writer.close();
            test->interruption_.store(why);
            test->producer_done_.store(true);
          }(std::move(writer), this),
          asio::detached);
      co_return make_event_stream_response(stream);
    });
    ServerOptions options;
    options.shutdown_timeout = 30s;  // only a stream that ends by itself ends the stop early
    server_ = std::make_unique<HttpServer>(io_.get_executor(), app_, options);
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

  static bool eventually(const std::atomic<bool>& flag, std::chrono::milliseconds limit = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    return flag.load();
  }

  bool all_connections_closed() const {
    for (int i = 0; i < 300 && server_->open_connections() > 0; ++i)
      std::this_thread::sleep_for(10ms);
    return server_->open_connections() == 0;
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::unique_ptr<HttpServer> server_;
  asio::ip::tcp::endpoint endpoint_;
  std::vector<std::thread> threads_;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> wait_cancelled_{false};
  std::atomic<bool> saw_client_gone_{false};
  std::atomic<bool> producer_done_{false};
  std::atomic<StreamInterruption> interruption_{StreamInterruption::kServerStopping};
};

TEST_F(ConnectionEndTest, ClientLeavingCancelsTheHandlersWait) {
  {
    Client client(endpoint_);
    client.send("GET /wait HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(eventually(waiting_));
  }
  EXPECT_TRUE(eventually(wait_cancelled_));
  EXPECT_TRUE(saw_client_gone_.load());
  EXPECT_TRUE(all_connections_closed());
}

TEST_F(ConnectionEndTest, ClientLeavingTellsTheStreamsProducer) {
  {
    Client client(endpoint_);
    client.send("GET /stream HTTP/1.1\r\nHost: t\r\n\r\n");
    client.read_until("first");
  }
  ASSERT_TRUE(eventually(producer_done_));
  EXPECT_EQ(interruption_.load(), StreamInterruption::kClientGone);
  EXPECT_TRUE(all_connections_closed());
}

TEST_F(ConnectionEndTest, GracefulStopAsksOpenStreamsToEndWithTheirClosingFrames) {
  Client client(endpoint_);
  client.send("GET /stream HTTP/1.1\r\nHost: t\r\n\r\n");
  client.read_until("first");

  const auto asked_at = std::chrono::steady_clock::now();
  auto stopped = asio::co_spawn(io_, server_->stop_handle().stop(true), asio::use_future);
  const auto rest = client.read_until();
  EXPECT_NE(rest.find("data: failed\n\n"), std::string::npos) << rest;
  EXPECT_NE(rest.find("\r\n0\r\n\r\n"), std::string::npos) << rest;  // the body's proper end
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - asked_at, 5s);  // not the 30 s grace
  EXPECT_EQ(interruption_.load(), StreamInterruption::kServerStopping);
}

}  // namespace
}  // namespace zazava::net
