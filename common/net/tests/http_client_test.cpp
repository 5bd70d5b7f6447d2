#include "common/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <thread>

#include "common/net/http_server.h"

namespace zazava::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// A loopback server with a few routes, run by one thread.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& router = app_->router();
    router.route(http::verb::get, "/hello", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::ok, "hello");
    });
    router.route(http::verb::get, "/agent", [](RequestContext& ctx) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::ok,
                                   std::string(ctx.header("User-Agent").value_or("")) + "|" +
                                       std::string(ctx.header("X-Extra").value_or("")));
    });
    router.route(http::verb::get, "/forbidden", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::forbidden, "no");
    });
    router.route(http::verb::get, "/moved", [](RequestContext&) -> asio::awaitable<Outcome> {
      auto response = make_response(http::status::found);
      response.message.set(http::field::location, "/hello");
      co_return response;
    });
    router.route(http::verb::get, "/big", [](RequestContext&) -> asio::awaitable<Outcome> {
      co_return make_text_response(http::status::ok, std::string(200'000, 'b'));
    });
    router.route(http::verb::get, "/slow", [](RequestContext&) -> asio::awaitable<Outcome> {
      asio::steady_timer timer(co_await asio::this_coro::executor, 3s);
      co_await timer.async_wait(asio::use_awaitable);
      co_return make_text_response(http::status::ok, "late");
    });
    router.route(http::verb::post, "/echo", [](RequestContext& ctx) -> asio::awaitable<Outcome> {
      auto body = co_await ctx.body(1024);
      co_return make_text_response(http::status::ok, body ? std::string(*body) : "?");
    });
    server_ = std::make_unique<HttpServer>(io_.get_executor(), app_);
    ASSERT_TRUE(server_->listen({asio::ip::make_address("127.0.0.1"), 0}));
    port_ = server_->local_endpoints().at(0).port();
    server_->start();
    thread_ = std::thread([this] { io_.run(); });
  }

  void TearDown() override {
    server_->stop_handle().request_stop(false);
    work_.reset();
    io_.stop();
    thread_.join();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::shared_ptr<Application> app_ = std::make_shared<Application>();
  std::unique_ptr<HttpServer> server_;
  unsigned short port_ = 0;
  std::thread thread_;
};

TEST_F(HttpClientTest, GetsBodyHeadersAndFollowsRedirects) {
  HttpClientRequest request;
  request.url = url("/moved");
  auto result = perform_http_request(request);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->status, 200u);
  EXPECT_EQ(result->body, "hello");
  EXPECT_EQ(result->effective_url, url("/hello"));
  EXPECT_TRUE(result->header("content-type").has_value());

  request.url = url("/agent");
  request.user_agent = "Zazava";
  request.headers = {{"X-Extra", "one"}};
  result = perform_http_request(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "Zazava|one");
}

TEST_F(HttpClientTest, ErrorStatusIsAResponseNotAFailure) {
  HttpClientRequest request;
  request.url = url("/forbidden");
  auto result = perform_http_request(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 403u);
  EXPECT_EQ(result->body, "no");
}

TEST_F(HttpClientTest, PostsABody) {
  HttpClientRequest request;
  request.method = "POST";
  request.url = url("/echo");
  request.body = "ping";
  auto result = perform_http_request(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, "ping");
}

TEST_F(HttpClientTest, BodyLimitEndsTheTransferAfterTheHead) {
  HttpClientRequest request;
  request.url = url("/big");
  request.max_body_bytes = 1000;
  auto result = perform_http_request(request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpClientError::Kind::too_large);
  EXPECT_TRUE(result.error().head_received);
  EXPECT_EQ(result.error().message, "response body exceeds 1000 bytes");

  // Streamed to a consumer, the limit still counts; the consumer sees every
  // byte and nothing is kept.
  request.max_body_bytes = 1'000'000;
  std::size_t streamed = 0;
  request.on_body = [&](std::string_view piece) {
    streamed += piece.size();
    return true;
  };
  result = perform_http_request(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(streamed, 200'000u);
  EXPECT_TRUE(result->body.empty());

  request.on_body = [](std::string_view) { return false; };
  result = perform_http_request(request);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpClientError::Kind::aborted);
}

TEST_F(HttpClientTest, ClassifiesTimeoutConnectAndSetupFailures) {
  HttpClientRequest request;
  request.url = url("/slow");
  request.total_timeout = 200ms;
  auto result = perform_http_request(request);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_timeout());
  EXPECT_FALSE(result.error().head_received);
  EXPECT_FALSE(result.error().causes.empty());

  // A port nobody listens on: bind one, close it, connect to it.
  unsigned short closed_port = 0;
  {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = acceptor.local_endpoint().port();
  }
  request.url = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  result = perform_http_request(request);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_connect()) << result.error().message;

  for (const char* refused : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url"}) {
    request.url = refused;
    result = perform_http_request(request);
    ASSERT_FALSE(result) << refused;
    EXPECT_EQ(result.error().kind, HttpClientError::Kind::setup) << refused;
  }
}

// A server that declares more body than it sends, then closes.
TEST(HttpClientRawTest, TruncatedBodyIsATransferFailureAfterTheHead) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = acceptor.local_endpoint().port();
  std::thread server([&] {
    asio::ip::tcp::socket socket(io);
    acceptor.accept(socket);
    char buffer[4096];
    boost::system::error_code ec;
    socket.read_some(asio::buffer(buffer), ec);
    asio::write(
        socket,
        asio::buffer(std::string_view("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort")), ec);
    socket.close();
  });
  HttpClientRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto result = perform_http_request(request);
  server.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HttpClientError::Kind::transfer);
  EXPECT_TRUE(result.error().head_received);
}

TEST_F(HttpClientTest, AsyncRequestResumesOnTheCallerAndCanBeCancelled) {
  asio::thread_pool blocking(2);
  asio::io_context caller;
  auto run = [&]() -> asio::awaitable<std::pair<bool, bool>> {
    HttpClientRequest request;
    request.url = url("/hello");
    auto ok = co_await async_http_request(request, blocking.get_executor());
    const bool resumed_on_caller = caller.get_executor().running_in_this_thread();

    // The slow answer loses against a short timer; the transfer is cancelled
    // instead of running to its 10-second limit.
    using namespace asio::experimental::awaitable_operators;
    request.url = url("/slow");
    request.total_timeout = 10s;
    asio::steady_timer timer(caller, 100ms);
    auto started = std::chrono::steady_clock::now();
    co_await (async_http_request(request, blocking.get_executor()) ||
              timer.async_wait(asio::use_awaitable));
    auto elapsed = std::chrono::steady_clock::now() - started;
    co_return std::pair{ok && ok->body == "hello" && resumed_on_caller, elapsed < 8s};
  };
  auto future = asio::co_spawn(caller, run(), asio::use_future);
  caller.run();
  auto [ok, cancelled_quickly] = future.get();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(cancelled_quickly);
  blocking.join();
}

}  // namespace
}  // namespace zazava::net
