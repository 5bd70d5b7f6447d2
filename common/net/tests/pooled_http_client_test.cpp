#include "common/net/pooled_http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <thread>

#include "common/net/event_stream.h"
#include "common/net/http_server.h"
#include "common/testing/coroutine_assert.h"

namespace zazava::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<void> send_late(EventWriter writer) {
  co_await sleep_for(1500ms);
  co_await writer.send("data: late\n\n");
  co_await writer.close();
}

std::string numbered_frame(std::size_t index, std::size_t size) {
  std::string frame = std::to_string(index) + ":";
  frame.resize(size, static_cast<char>('a' + index % 26));
  return frame;
}

// A loopback server on its own thread; the client's callers run on another.
class PooledHttpClientTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kFrames = 400;
  static constexpr std::size_t kFrameBytes = 64 * 1024;

  void SetUp() override {
    auto& router = app_->router();
    router.route(http::verb::get, "/hello", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::ok, "hello");
    });
    router.route(http::verb::put, "/echo", [](RequestContext& ctx) -> asio::awaitable<Outcome> {
      auto body = co_await ctx.body(1 << 20);
      auto response = make_text_response(http::status::created, body ? std::string(*body) : "");
      response.message.set("X-Method", std::string(ctx.method_text()));
      co_return response;
    });
    router.route(http::verb::get, "/refused", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_json_response(http::status::too_many_requests, R"({"error":"slow down"})");
    });
    // Many large frames; counts what the producer got rid of.
    router.route(http::verb::get, "/flood", [this](RequestContext&) -> asio::awaitable<Outcome> {
      auto executor = co_await asio::this_coro::executor;
      auto [writer, stream] = make_event_stream(executor, 1);
      asio::co_spawn(executor, flood(std::move(writer)), asio::detached);
      co_return make_event_stream_response(stream);
    });
    // The head at once, the first frame late.
    router.route(http::verb::get, "/late", [](RequestContext&) -> asio::awaitable<Outcome> {
      auto executor = co_await asio::this_coro::executor;
      auto [writer, stream] = make_event_stream(executor, 4);
      asio::co_spawn(executor, send_late(std::move(writer)), asio::detached);
      co_return make_event_stream_response(stream);
    });
    server_ = std::make_unique<HttpServer>(server_io_.get_executor(), app_);
    ASSERT_TRUE(server_->listen({asio::ip::make_address("127.0.0.1"), 0}));
    port_ = server_->local_endpoints().at(0).port();
    server_->start();
    server_thread_ = std::thread([this] { server_io_.run(); });
  }

  asio::awaitable<void> flood(EventWriter writer) {
    for (std::size_t i = 0; i < kFrames; ++i) {
      if (!co_await writer.send(numbered_frame(i, kFrameBytes))) {
        producer_gave_up_ = true;
        co_return;
      }
      frames_sent_ = i + 1;
    }
    co_await writer.close();
  }

  // Lets the server's tasks end on their own (a producer's next send fails
  // once its connection is closed), so that none is torn down mid-way.
  void TearDown() override {
    server_->stop_handle().request_stop(false);
    server_work_.reset();
    server_thread_.join();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    asio::io_context io;
    auto future = asio::co_spawn(io, std::move(task), asio::use_future);
    io.run();
    return future.get();
  }

  asio::io_context server_io_;
  asio::executor_work_guard<asio::io_context::executor_type> server_work_ =
      asio::make_work_guard(server_io_);
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::unique_ptr<HttpServer> server_;
  unsigned short port_ = 0;
  std::thread server_thread_;
  std::atomic<std::size_t> frames_sent_{0};
  std::atomic<bool> producer_gave_up_{false};
};

TEST_F(PooledHttpClientTest, WholeExchangesReuseOneConnection) {
  PooledHttpClient client;
  run([&]() -> asio::awaitable<void> {
    for (int i = 0; i < 5; ++i) {
      HttpClientRequest request;
      request.url = url("/hello");
      auto answer = co_await client.request(request);
      CO_ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200u);
      EXPECT_EQ(answer->body, "hello");
    }
    HttpClientRequest post;
    post.method = "PUT";
    post.url = url("/echo");
    post.body = "ping";
    auto echoed = co_await client.request(post);
    CO_ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->status, 201u);
    EXPECT_EQ(echoed->body, "ping");
    EXPECT_EQ(echoed->header("x-method"), "PUT");
  }());
  // Sequential calls went over the one kept-alive connection.
  EXPECT_EQ(server_->open_connections(), 1u);
}

TEST_F(PooledHttpClientTest, StreamedBodyArrivesWholeAndInOrderWhileTheReaderDictatesThePace) {
  PooledHttpClient client;
  run([&]() -> asio::awaitable<void> {
    HttpClientRequest request;
    request.url = url("/flood");
    request.total_timeout = 0ms;  // none: the reader takes its time
    request.max_body_bytes = kFrames * kFrameBytes;
    auto stream = co_await client.open_stream(request, 2);
    CO_ASSERT_TRUE(stream);
    EXPECT_EQ(stream->status(), 200u);
    EXPECT_EQ(stream->header("content-type"), "text/event-stream");

    // A reader that stops: the server is held back instead of the client
    // buffering the whole answer (64 KiB frames, 25 MiB in all).
    auto first = co_await stream->next_chunk();
    CO_ASSERT_TRUE(first && *first);
    co_await sleep_for(500ms);
    EXPECT_LT(frames_sent_.load(), kFrames / 2);

    std::string body = **first;
    for (;;) {
      auto piece = co_await stream->next_chunk();
      CO_ASSERT_TRUE(piece);
      if (!*piece) break;
      body += **piece;
    }
    std::string expected;
    for (std::size_t i = 0; i < kFrames; ++i)
      expected += numbered_frame(i, kFrameBytes);
    CO_ASSERT_TRUE(body.size() == expected.size());
    EXPECT_TRUE(body == expected);
    // The end repeats for a reader that asks again.
    auto again = co_await stream->next_chunk();
    EXPECT_TRUE(again && !*again);
  }());
}

TEST_F(PooledHttpClientTest, HeadComesBeforeALateBodyAndErrorBodiesCanBeRead) {
  PooledHttpClient client;
  run([&]() -> asio::awaitable<void> {
    HttpClientRequest request;
    request.url = url("/late");
    const auto started = std::chrono::steady_clock::now();
    auto stream = co_await client.open_stream(request);
    CO_ASSERT_TRUE(stream);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
    auto rest = co_await stream->read_to_end();
    CO_ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, "data: late\n\n");

    request.url = url("/refused");
    auto refused = co_await client.open_stream(request);
    CO_ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status(), 429u);
    auto body = co_await refused->read_to_end();
    CO_ASSERT_TRUE(body);
    EXPECT_EQ(*body, R"({"error":"slow down"})");
  }());
}

TEST_F(PooledHttpClientTest, LimitsEndTransfersWithTheirKind) {
  PooledHttpClient client;
  run([&]() -> asio::awaitable<void> {
    HttpClientRequest request;
    request.url = url("/flood");
    request.max_body_bytes = 100'000;
    auto whole = co_await client.request(request);
    CO_ASSERT_FALSE(whole);
    EXPECT_EQ(whole.error().kind, HttpClientError::Kind::too_large);
    EXPECT_TRUE(whole.error().head_received);

    auto stream = co_await client.open_stream(request);
    CO_ASSERT_TRUE(stream);
    auto rest = co_await stream->read_to_end();
    CO_ASSERT_FALSE(rest);
    EXPECT_EQ(rest.error().kind, HttpClientError::Kind::too_large);

    request.url = url("/late");
    request.max_body_bytes = 1 << 20;
    request.total_timeout = 300ms;
    stream = co_await client.open_stream(request);
    CO_ASSERT_TRUE(stream);
    rest = co_await stream->read_to_end();
    CO_ASSERT_FALSE(rest);
    EXPECT_TRUE(rest.error().is_timeout());

    unsigned short closed_port = 0;
    {
      asio::io_context io;
      asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
      closed_port = acceptor.local_endpoint().port();
    }
    request.url = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
    auto refused = co_await client.open_stream(request);
    CO_ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is_connect());
  }());
}

TEST_F(PooledHttpClientTest, DroppedStreamsAndCancelledCallsEndTheirTransfers) {
  PooledHttpClient client;
  run([&]() -> asio::awaitable<void> {
    HttpClientRequest request;
    request.url = url("/flood");
    request.total_timeout = 0ms;
    request.max_body_bytes = kFrames * kFrameBytes;
    {
      auto stream = co_await client.open_stream(request, 1);
      CO_ASSERT_TRUE(stream);
      auto first = co_await stream->next_chunk();
      CO_ASSERT_TRUE(first && *first);
    }
    // The server notices the client going away.
    for (int i = 0; i < 500 && !producer_gave_up_; ++i)
      co_await sleep_for(20ms);
    EXPECT_TRUE(producer_gave_up_.load());

    // A call that loses a race against a timer ends at once.
    using namespace asio::experimental::awaitable_operators;
    request.url = url("/late");
    request.total_timeout = 10s;
    asio::steady_timer timer(co_await asio::this_coro::executor, 100ms);
    const auto started = std::chrono::steady_clock::now();
    co_await (client.request(request) || timer.async_wait(asio::use_awaitable));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);

    // The same for a wait on the body: the piece is kept for the next read.
    auto stream = co_await client.open_stream(request);
    CO_ASSERT_TRUE(stream);
    asio::steady_timer short_timer(co_await asio::this_coro::executor, 100ms);
    auto raced = co_await (stream->next_chunk() || short_timer.async_wait(asio::use_awaitable));
    EXPECT_EQ(raced.index(), 1u);
    auto rest = co_await stream->read_to_end();
    CO_ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, "data: late\n\n");
  }());
}

TEST_F(PooledHttpClientTest, ClientShutdownEndsTransfersInFlight) {
  auto client = std::make_unique<PooledHttpClient>();
  run([&]() -> asio::awaitable<void> {
    HttpClientRequest request;
    request.url = url("/late");
    auto stream = co_await client->open_stream(request);
    CO_ASSERT_TRUE(stream);
    client.reset();
    auto rest = co_await stream->read_to_end();
    CO_ASSERT_FALSE(rest);
    EXPECT_EQ(rest.error().kind, HttpClientError::Kind::aborted);
  }());
}

}  // namespace
}  // namespace zazava::net
