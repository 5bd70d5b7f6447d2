#include "common/net/http_server.h"
#include "common/net/event_stream.h"
#include "common/net/extractors.h"
#include "common/net/tests/test_client.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/serialize.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace zazava::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::TestClient;

// A server on 127.0.0.1, port 0, run by two threads.
class ServerFixture : public ::testing::Test {
 protected:
  void start(ServerOptions options = {}) {
    auto& router = app_->router();
    router.route(http::verb::get, "/hello", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::ok, "hello");
    });
    router.route(http::verb::get, "/slow", [this](RequestContext&) -> asio::awaitable<Outcome> {
      slow_started_.store(true);
      asio::steady_timer timer(co_await asio::this_coro::executor, slow_duration_);
      co_await timer.async_wait(asio::use_awaitable);
      co_return make_text_response(http::status::ok, "slow done");
    });
    router.route(http::verb::post, "/echo", [](RequestContext& ctx) -> asio::awaitable<Outcome> {
      auto value = co_await json_value_body(ctx);
      if (!value) co_return std::unexpected(std::move(value.error()));
      co_return make_json_response(http::status::ok, boost::json::serialize(*value));
    });
    router.route(http::verb::post, "/ignore", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::accepted, "ignored");
    });
    router.route(http::verb::get, "/events", [](RequestContext&) -> asio::awaitable<Outcome> {
      auto executor = co_await asio::this_coro::executor;
      auto [writer, stream] = make_event_stream(executor, 2);
      asio::co_spawn(
          executor,
          [](EventWriter writer) -> asio::awaitable<void> {
            for (int i = 0; i < 5; ++i) {
              if (!co_await writer.send(format_sse_event("tick", std::to_string(i)))) co_return;
            }
            co_await writer.send("data: [DONE]\n\n");
            co_await writer.close();
          }(std::move(writer)),
          asio::detached);
      co_return make_event_stream_response(stream);
    });
    router.route(http::verb::get, "/dropped", [](RequestContext&) -> asio::awaitable<Outcome> {
      auto executor = co_await asio::this_coro::executor;
      auto [writer, stream] = make_event_stream(executor, 1);
      asio::co_spawn(
          executor,
          [](EventWriter writer) -> asio::awaitable<void> {
            co_await writer.send("data: only\n\n");
            // The writer is dropped without close(): the stream still ends.
          }(std::move(writer)),
          asio::detached);
      co_return make_event_stream_response(stream);
    });

    server_ = std::make_unique<HttpServer>(io_.get_executor(), app_, options);
    auto listened = server_->listen({asio::ip::make_address("127.0.0.1"), 0});
    ASSERT_TRUE(listened);
    endpoint_ = server_->local_endpoints().at(0);
    server_->start();
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    if (server_) {
      server_->stop_handle().request_stop(false);
    }
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
      thread.join();
  }

  // Stops the server from a coroutine and returns a future for the outcome.
  std::future<void> stop_async(bool graceful) {
    return asio::co_spawn(io_, server_->stop_handle().stop(graceful), asio::use_future);
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::unique_ptr<HttpServer> server_;
  asio::ip::tcp::endpoint endpoint_;
  std::vector<std::thread> threads_;
  std::atomic<bool> slow_started_{false};
  std::chrono::milliseconds slow_duration_{400};
};

TEST_F(ServerFixture, AnswersKeepsAliveAndAnswers404) {
  start();
  TestClient client(endpoint_);
  auto first = client.request("GET", "/hello");
  EXPECT_EQ(first.result(), http::status::ok);
  EXPECT_EQ(first.body(), "hello");
  auto missing = client.request("GET", "/nowhere");
  EXPECT_EQ(missing.result(), http::status::not_found);
  EXPECT_EQ(missing.body(), "");
  EXPECT_EQ(missing[http::field::content_length], "0");
}

TEST_F(ServerFixture, JsonBodyLimitOnTheWire) {
  start();
  TestClient client(endpoint_);
  const std::string json = "\"" + std::string(kDefaultJsonBodyLimit - 2, 'x') + "\"";
  auto ok = client.request("POST", "/echo", "Content-Type: application/json\r\n", json);
  EXPECT_EQ(ok.result(), http::status::ok);
  EXPECT_EQ(ok.body().size(), json.size());

  // Declared too large: refused before any of the body is read; the unread
  // body cannot be skipped, so the connection ends after the answer.
  TestClient big(endpoint_);
  big.send_raw(
      "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
      "Content-Length: 2097153\r\n\r\n{");
  auto refused = big.read_response();
  EXPECT_EQ(refused.result(), http::status::payload_too_large);
  EXPECT_EQ(refused.body(),
            "JSON payload (2097153 bytes) is larger than allowed (limit: 2097152 bytes).");

  // A chunked body that grows past the limit while it is read.
  TestClient chunked(endpoint_);
  const std::string half(kDefaultJsonBodyLimit / 2 + 1, ' ');
  std::string text =
      "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 2; ++i) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", half.size());
    text += size + half + "\r\n";
  }
  text += "0\r\n\r\n";
  chunked.send_raw(text);
  auto exceeded = chunked.read_response();
  EXPECT_EQ(exceeded.result(), http::status::payload_too_large);
  EXPECT_EQ(exceeded.body(), "JSON payload has exceeded limit (2097152 bytes).");
}

TEST_F(ServerFixture, UnreadSmallBodyIsSkippedAndTheConnectionKept) {
  start();
  TestClient client(endpoint_);
  auto first = client.request("POST", "/ignore", "Content-Type: text/plain\r\n", "some body");
  EXPECT_EQ(first.result(), http::status::accepted);
  auto second = client.request("GET", "/hello");
  EXPECT_EQ(second.body(), "hello");
}

TEST_F(ServerFixture, StreamsEventsThroughABoundedChannel) {
  start();
  TestClient client(endpoint_);
  auto response = client.request("GET", "/events");
  EXPECT_EQ(response.result(), http::status::ok);
  EXPECT_EQ(response[http::field::content_type], "text/event-stream");
  EXPECT_EQ(response.body(),
            "event: tick\ndata: 0\n\nevent: tick\ndata: 1\n\nevent: tick\ndata: 2\n\n"
            "event: tick\ndata: 3\n\nevent: tick\ndata: 4\n\ndata: [DONE]\n\n");
  // The connection stays usable after the stream.
  EXPECT_EQ(client.request("GET", "/hello").body(), "hello");

  TestClient dropped(endpoint_);
  EXPECT_EQ(dropped.request("GET", "/dropped").body(), "data: only\n\n");
}

TEST_F(ServerFixture, GracefulStopDrainsTheOpenRequest) {
  start();
  TestClient busy(endpoint_);
  TestClient idle(endpoint_);
  EXPECT_EQ(idle.request("GET", "/hello").body(), "hello");  // now idle in keep-alive

  busy.send_raw("GET /slow HTTP/1.1\r\nHost: t\r\n\r\n");
  while (!slow_started_.load())
    std::this_thread::sleep_for(5ms);
  auto stopped = stop_async(true);

  // The idle connection is closed at once; the busy one gets its answer.
  EXPECT_TRUE(idle.closed_by_server());
  EXPECT_EQ(stopped.wait_for(50ms), std::future_status::timeout);
  auto answer = busy.read_response();
  EXPECT_EQ(answer.result(), http::status::ok);
  EXPECT_EQ(answer.body(), "slow done");
  EXPECT_FALSE(answer.keep_alive());
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(server_->open_connections(), 0u);

  // No new connections after the stop; a second stop completes at once.
  EXPECT_THROW(TestClient{endpoint_}, boost::system::system_error);
  EXPECT_EQ(stop_async(true).wait_for(1s), std::future_status::ready);
}

TEST_F(ServerFixture, GracefulStopCutsOffRequestsAfterTheDeadline) {
  slow_duration_ = 30s;
  ServerOptions options;
  options.shutdown_timeout = 200ms;
  start(options);
  TestClient busy(endpoint_);
  busy.send_raw("GET /slow HTTP/1.1\r\nHost: t\r\n\r\n");
  while (!slow_started_.load())
    std::this_thread::sleep_for(5ms);
  auto stopped = stop_async(true);
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  boost::system::error_code ec;
  busy.read_response(&ec);
  EXPECT_TRUE(ec);
}

}  // namespace
}  // namespace zazava::net
