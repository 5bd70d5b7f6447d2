#include "common/net/extractors.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <string>

namespace zazava::net {
namespace {

namespace asio = boost::asio;

template <typename Awaitable>
auto run_sync(Awaitable awaitable) {
  asio::io_context io;
  auto future = asio::co_spawn(io, std::move(awaitable), asio::use_future);
  io.run();
  return future.get();
}

struct JsonCase {
  const char* name;
  const char* content_type;  // nullptr: no header
  std::string body;
  const char* content_length;  // nullptr: none
  int status;                  // 0: accepted
  std::string message;
};

// Objects nested `levels` deep, the way tool outputs nest in agent requests.
std::string nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i)
    text += "{\"a\":";
  text += "1";
  text += std::string(static_cast<std::size_t>(levels), '}');
  return text;
}

TEST(ExtractorsTest, JsonBodyChecksTypeSizeAndSyntax) {
  const std::string at_limit(kDefaultJsonBodyLimit - 2, ' ');
  const JsonCase cases[] = {
      {"plain json", "application/json", R"({"a":1})", nullptr, 0, ""},
      {"json with charset", "application/json; charset=utf-8", "[]", nullptr, 0, ""},
      {"vendor +json", "application/vnd.api+json", "{}", nullptr, 0, ""},
      {"no content type", nullptr, "{}", nullptr, 400, "Content type error"},
      {"text", "text/plain", "{}", nullptr, 400, "Content type error"},
      {"garbage type", "json", "{}", nullptr, 400, "Content type error"},
      {"declared too large", "application/json", "{}", "2097153", 413,
       "JSON payload (2097153 bytes) is larger than allowed (limit: 2097152 bytes)."},
      {"exactly at the limit", "application/json", "{" + at_limit + "}", nullptr, 0, ""},
      {"one byte over", "application/json", "{" + at_limit + " }", nullptr, 413,
       "JSON payload has exceeded limit (2097152 bytes)."},
      {"syntax error", "application/json", "{\n  \"a\": }", nullptr, 400,
       "Json deserialize error: "},
      {"trailing text", "application/json", "{} x", nullptr, 400, "Json deserialize error: "},
      {"cut short", "application/json", "{\"a\": [1,", nullptr, 400, "Json deserialize error: "},
      {"nested 100 deep", "application/json", nested(100), nullptr, 0, ""},
      {"nested 127 deep", "application/json", nested(127), nullptr, 0, ""},
      {"nested 128 deep", "application/json", nested(128), nullptr, 400,
       "Json deserialize error: "},
      {"nested 200 deep", "application/json", nested(200), nullptr, 400,
       "Json deserialize error: "},
  };
  for (const auto& c : cases) {
    http::request_header<> head;
    head.method(http::verb::post);
    head.target("/x");
    if (c.content_type) head.set(http::field::content_type, c.content_type);
    if (c.content_length) head.set(http::field::content_length, c.content_length);
    FixedBody body(c.body);
    RequestContext ctx(head, std::nullopt, &body);
    auto result = run_sync(json_value_body(ctx));
    if (c.status == 0) {
      EXPECT_TRUE(result) << c.name;
      continue;
    }
    ASSERT_FALSE(result) << c.name;
    const auto& response = result.error().response;
    EXPECT_EQ(static_cast<int>(response.status()), c.status) << c.name;
    EXPECT_TRUE(response.message.body().starts_with(c.message))
        << c.name << ": " << response.message.body();
    EXPECT_EQ(response.message[http::field::content_type], "text/plain; charset=utf-8");
  }
}

TEST(ExtractorsTest, DeserializeErrorCarriesLineAndColumn) {
  http::request_header<> head;
  head.set(http::field::content_type, "application/json");
  FixedBody body("{\n  \"a\": }");
  RequestContext ctx(head, std::nullopt, &body);
  auto result = run_sync(json_value_body(ctx));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().response.message.body().ends_with(" at line 2 column 8"))
      << result.error().response.message.body();
}

TEST(ExtractorsTest, TypedBodyUsesTheReaderMessage) {
  http::request_header<> head;
  head.set(http::field::content_type, "application/json");
  FixedBody body("{}");
  RequestContext ctx(head, std::nullopt, &body);
  auto reader = [](std::string_view) -> std::expected<int, std::string> {
    return std::unexpected(std::string("missing field `target` at line 1 column 2"));
  };
  auto result = run_sync(json_body<int>(ctx, reader));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().response.message.body(),
            "Json deserialize error: missing field `target` at line 1 column 2");
}

TEST(ExtractorsTest, QueryHeadersAndPeer) {
  http::request_header<> head;
  head.target("/logs?limit=20&name=a%20b&flag&limit=30&bad=%zz");
  head.set("x-request-id", "abc");
  RequestContext ctx(head, boost::asio::ip::make_address("::1"), nullptr);
  EXPECT_EQ(ctx.path(), "/logs");
  EXPECT_EQ(query_param(ctx, "limit"), "20");
  EXPECT_EQ(query_param(ctx, "name"), "a b");
  EXPECT_EQ(query_param(ctx, "flag"), "");
  EXPECT_EQ(query_param(ctx, "bad"), "%zz");
  EXPECT_EQ(query_param(ctx, "none"), std::nullopt);
  EXPECT_EQ(ctx.header("X-Request-Id"), "abc");
  EXPECT_EQ(peer_address_text(ctx), "::1");

  RequestContext no_peer(http::request_header<>(), std::nullopt, nullptr);
  EXPECT_EQ(no_peer.path(), "/");
  EXPECT_EQ(peer_address_text(no_peer), "unknown");
}

TEST(ExtractorsTest, VisibleAscii) {
  EXPECT_TRUE(is_visible_ascii("abc-123\tx ~"));
  EXPECT_TRUE(is_visible_ascii(""));
  EXPECT_FALSE(is_visible_ascii("caf\xc3\xa9"));
  EXPECT_FALSE(is_visible_ascii(std::string("a\x7f", 2)));
}

}  // namespace
}  // namespace zazava::net
