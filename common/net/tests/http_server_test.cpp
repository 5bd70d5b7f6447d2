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
    // Checks its caller on the head, as the gateways' token checks do, and
    // only then takes the body.
    router.route(http::verb::post, "/guarded", [](RequestContext& ctx) -> asio::awaitable<Outcome> {
      if (ctx.header(http::field::authorization) != "Bearer good") {
        co_return make_text_response(http::status::unauthorized, "no");
      }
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

// Objects nested `levels` deep, the way tool outputs nest in agent requests.
std::string nested_json(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += "{\"a\":";
  return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
}

std::string json_post(const std::string& target, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// What a hostile or careless client sends, and what it must get back: every
// refusal is answered before the connection ends, never a silent close.
TEST_F(ServerFixture, HostileRequestsGetAnAnswer) {
  start();
  struct Case {
    const char* name;
    std::string request;
    http::status status;
    bool closes;
  };
  const std::string post = "POST /echo HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n";
  const Case cases[] = {
      {"length and chunked", post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n{}",
       http::status::bad_request, true},
      {"chunked and length", post + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n{}",
       http::status::bad_request, true},
      {"length twice, same value", post + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}",
       http::status::bad_request, true},
      {"length twice, two values", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ",
       http::status::bad_request, true},
      {"coding that is not chunked", post + "Transfer-Encoding: gzip\r\n\r\n{}",
       http::status::bad_request, true},
      {"NUL in a header",
       std::string("GET /hello HTTP/1.1\r\nHost: t\r\nX-A: a") + '\0' + "b\r\n\r\n",
       http::status::bad_request, true},
      {"head over 64 KiB",
       "GET /hello HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(70 * 1024, 'x') + "\r\n\r\n",
       http::status::request_header_fields_too_large, true},
      {"JSON nested 100 deep", json_post("/echo", nested_json(100)), http::status::ok, false},
      {"JSON nested 200 deep", json_post("/echo", nested_json(200)), http::status::bad_request,
       false},
  };
  for (const auto& c : cases) {
    TestClient client(endpoint_);
    client.set_read_timeout(10s);
    client.send_raw(c.request);
    auto response = client.read_response();
    EXPECT_EQ(response.result(), c.status) << c.name;
    if (c.closes) {
      EXPECT_FALSE(response.keep_alive()) << c.name;
      EXPECT_TRUE(client.closed_by_server()) << c.name;
    } else {
      EXPECT_EQ(client.request("GET", "/hello").body(), "hello") << c.name;
    }
  }
}

// The caller is refused on its head: the answer does not wait for a body
// that is still on its way (or never comes).
TEST_F(ServerFixture, RefusedRequestIsAnsweredWithoutWaitingForItsBody) {
  ServerOptions options;
  options.body_timeout = 10min;
  options.keep_alive_timeout = 10min;
  start(options);
  for (const char* length : {"1000", "100000"}) {
    TestClient client(endpoint_);
    client.set_read_timeout(10s);
    client.send_raw(std::string("POST /guarded HTTP/1.1\r\nHost: t\r\n") +
                    "Content-Type: application/json\r\nContent-Length: " + length +
                    "\r\n\r\n{\"a\":");
    EXPECT_EQ(client.read_response().result(), http::status::unauthorized) << length;
  }
}

TEST_F(ServerFixture, ExpectContinueIsAnsweredAfterTheHeadPasses) {
  start();
  const std::string body = R"({"a":1})";
  const std::string head =
      "POST /guarded HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\n"
      "Expect: 100-continue\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n";

  TestClient allowed(endpoint_);
  allowed.set_read_timeout(10s);
  allowed.send_raw(head + "Authorization: Bearer good\r\n\r\n");
  EXPECT_EQ(allowed.read_response().result(), http::status::continue_);
  allowed.send_raw(body);
  auto answer = allowed.read_response();
  EXPECT_EQ(answer.result(), http::status::ok);
  EXPECT_EQ(answer.body(), body);
  EXPECT_EQ(allowed.request("GET", "/hello").body(), "hello");

  // An HTTP/1.0 client sends its body at once and gets no interim answer.
  TestClient old_client(endpoint_);
  old_client.set_read_timeout(10s);
  std::string old_head = head + "Authorization: Bearer good\r\n\r\n";
  old_head.replace(old_head.find("HTTP/1.1"), 8, "HTTP/1.0");
  old_client.send_raw(old_head + body);
  EXPECT_EQ(old_client.read_response().result(), http::status::ok);

  // Refused on its head: the final answer comes first, with no 100 before
  // it, and the body is never asked for.
  TestClient refused(endpoint_);
  refused.set_read_timeout(10s);
  refused.send_raw(head + "\r\n");
  auto refusal = refused.read_response();
  EXPECT_EQ(refusal.result(), http::status::unauthorized);
  EXPECT_FALSE(refusal.keep_alive());
  EXPECT_TRUE(refused.closed_by_server());
}

}  // namespace
}  // namespace zazava::net
