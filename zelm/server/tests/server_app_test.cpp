#include "common/net/request_context.h"
#include "zelm/config/gateway_config.h"
#include "zelm/server/api_envelope.h"
#include "zelm/server/app.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/http_run.h"
#include "zelm/server/middleware/layers.h"
#include "zelm/server/routes/health.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include <regex>

namespace zelm::server {
namespace {

namespace asio = boost::asio;
namespace net = zazava::net;
using net::http::verb;

struct Request {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  Request(verb m, std::string t, Headers h = {}, std::string p = "127.0.0.1")
      : method(m), target(std::move(t)), headers(std::move(h)), peer(std::move(p)) {}
  verb method;
  std::string target;
  Headers headers;
  std::string peer;
};

class GatewayAppTest : public ::testing::Test {
 protected:
  void build(config::GatewayConfig config, config::EnvLookup env = config::fixed_environment({})) {
    auto server = build_gateway_server(config, env);
    ASSERT_TRUE(server);
    state_ = server->state;
    auto app = configure_app(state_);
    ASSERT_TRUE(app) << app.error();
    app_ = *app;
  }

  net::Outcome run(const Request& request) {
    asio::io_context io;
    net::http::request_header<> head;
    head.method(request.method);
    head.target(request.target);
    for (const auto& [name, value] : request.headers)
      head.set(name, value);
    net::FixedBody body("");
    net::RequestContext ctx(head, asio::ip::make_address(request.peer), &body);
    auto future = asio::co_spawn(io, app_->handle(ctx), asio::use_future);
    io.run();
    return future.get();
  }

  static config::GatewayConfig sidecar_config() {
    config::GatewayConfig config;
    config.auth.enable_jwt = false;
    config.auth.enable_api_key = false;
    return config;
  }

  std::shared_ptr<GatewayAppState> state_;
  std::shared_ptr<net::Application> app_;
};

TEST_F(GatewayAppTest, LayersAreInTheirOrder) {
  auto config = sidecar_config();
  build(config);
  EXPECT_EQ(app_->layer_names(),
            (std::vector<std::string>{"request_id", "auth", "security_headers", "default_headers",
                                      "access_log", "cors"}));
  config.rate_limit.enabled = true;
  build(config);
  EXPECT_EQ(app_->layer_names().at(1), "rate_limit");
}

TEST_F(GatewayAppTest, HealthAnswersTheEnvelopeWithEveryHeader) {
  build(sidecar_config());
  auto outcome = run({verb::get, "/health", {}});
  ASSERT_TRUE(outcome);
  const auto& message = outcome->message;
  EXPECT_EQ(message.result(), net::http::status::ok);
  EXPECT_EQ(message[net::http::field::content_type], "application/json");
  EXPECT_EQ(message[net::http::field::server], "Varrow");
  EXPECT_EQ(message["x-content-type-options"], "nosniff");
  EXPECT_EQ(message["x-frame-options"], "DENY");
  EXPECT_EQ(message["x-xss-protection"], "1; mode=block");
  EXPECT_EQ(message["strict-transport-security"], "max-age=31536000; includeSubDomains");
  EXPECT_EQ(message["referrer-policy"], "strict-origin-when-cross-origin");
  EXPECT_TRUE(std::regex_match(
      std::string(message["x-request-id"]),
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  const auto body = boost::json::parse(message.body()).as_object();
  EXPECT_EQ(body.at("success"), true);
  EXPECT_EQ(body.at("data").at("status"), "healthy");
  EXPECT_EQ(body.at("data").at("version"), "0.4.16");
}

TEST_F(GatewayAppTest, RequestIdIsKeptOrReplaced) {
  build(sidecar_config());
  EXPECT_EQ(run({verb::get, "/health", {{"x-request-id", "abc-123"}}, "127.0.0.1"})
                ->message["x-request-id"],
            "abc-123");
  const auto replaced = run({verb::get, "/health", {{"x-request-id", "caf\xc3\xa9"}}, "127.0.0.1"});
  EXPECT_EQ(replaced->message["x-request-id"].size(), 36u);
  const auto empty = run({verb::get, "/health", {{"x-request-id", ""}}, "127.0.0.1"});
  EXPECT_EQ(empty->message["x-request-id"].size(), 36u);
}

TEST_F(GatewayAppTest, EveryRouteIsRegisteredAndUnbuiltOnesSaySo) {
  build(sidecar_config());
  // A later handler answers 501 naming its route; an unknown path is 404.
  auto admin = run({verb::post, "/zazava/admin/targets", {}});
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->status(), net::http::status::not_implemented);
  EXPECT_NE(admin->message.body().find("POST /zazava/admin/targets is not available"),
            std::string::npos);
  auto target = run({verb::get, "/zazava/t1/v1/models", {}});
  EXPECT_NE(target->message.body().find("GET /zazava/{target_id}/v1/models"), std::string::npos);
  EXPECT_EQ(run({verb::get, "/health/", {}})->status(), net::http::status::not_found);
  EXPECT_EQ(run({verb::patch, "/v1/keys/k", {}})->status(), net::http::status::not_found);
  EXPECT_EQ(run({verb::get, "/v1/pricing/stats", {}})->message.body().find("/v1/pricing/stats") !=
                std::string::npos,
            true);
  EXPECT_EQ(route_table_listing().size(), 68u);
}

TEST_F(GatewayAppTest, StatusVersionAndMetrics) {
  auto config = sidecar_config();
  config.providers.resize(2);
  build(config, config::fixed_environment({{"ENVIRONMENT", ""}}));
  const auto status = boost::json::parse(run({verb::get, "/status", {}})->message.body());
  EXPECT_EQ(status.at("data").at("environment"), "");
  EXPECT_EQ(status.at("data").at("config").at("providers_count"), 2);
  EXPECT_EQ(status.at("data").at("config").at("auth_enabled"), false);
  const auto version = boost::json::parse(run({verb::get, "/version", {}})->message.body());
  EXPECT_TRUE(version.at("data").at("build_time").is_string());
  EXPECT_EQ(version.at("data").at("features"), boost::json::array{"standard"});
  const auto metrics = run({verb::get, "/metrics", {}});
  EXPECT_EQ(metrics->message[net::http::field::content_type],
            "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_NE(metrics->message.body().find(
                "\n\n# HELP gateway_providers_total Total number of configured providers\n"
                "# TYPE gateway_providers_total gauge\ngateway_providers_total 2\n"),
            std::string::npos);
}

TEST_F(GatewayAppTest, AuthRefusalCarriesNoLayerHeaders) {
  auto config = sidecar_config();
  config.auth.enable_jwt = true;
  build(config);
  auto refused = run({verb::get, "/status", {}});
  ASSERT_FALSE(refused);
  const auto& message = refused.error().response.message;
  EXPECT_EQ(message.result(), net::http::status::unauthorized);
  EXPECT_NE(message.body().find("Missing authentication"), std::string::npos);
  EXPECT_EQ(message.count("x-request-id"), 0u);
  EXPECT_EQ(message.count("x-frame-options"), 0u);
  EXPECT_EQ(message.count(net::http::field::server), 0u);
  // Exempt paths pass without credentials.
  EXPECT_TRUE(run({verb::get, "/health", {}}));
  EXPECT_TRUE(run({verb::get, "/zazava/admin/health", {}}));
}

TEST_F(GatewayAppTest, RateLimitKeysByAddressNotByCredential) {
  auto config = sidecar_config();
  config.rate_limit.enabled = true;
  config.rate_limit.strategy = config::RateLimitStrategy::kSlidingWindow;
  config.rate_limit.default_rpm = 2;
  config.server.trusted_proxies = {"10.0.0.1"};
  build(config);
  EXPECT_TRUE(run({verb::get, "/health", {{"authorization", "Bearer a"}}, "127.0.0.1"}));
  EXPECT_TRUE(run({verb::get, "/health", {{"authorization", "Bearer b"}}, "127.0.0.1"}));
  auto refused = run({verb::get, "/health", {{"authorization", "Bearer c"}}, "127.0.0.1"});
  ASSERT_FALSE(refused);
  const auto& message = refused.error().response.message;
  EXPECT_EQ(message.result(), net::http::status::too_many_requests);
  EXPECT_TRUE(message["Retry-After"] == "60" || message["Retry-After"] == "59");
  EXPECT_EQ(message["X-RateLimit-Limit"], "2");
  EXPECT_EQ(
      message.body(),
      R"({"error":{"code":429,"message":"Rate limit exceeded. Please retry after the indicated seconds.","type":"rate_limit_error"}})");
  EXPECT_EQ(message.count("x-request-id"), 0u);
  EXPECT_EQ(message.count("x-content-type-options"), 0u);
  // Another address has its own budget; a trusted proxy forwards its client.
  EXPECT_TRUE(run({verb::get, "/health", {}, "127.0.0.2"}));
  Request forwarded{
      verb::get, "/health", {{"x-forwarded-for", "203.0.113.7, 10.0.0.1"}}, "10.0.0.1"};
  EXPECT_TRUE(run(forwarded));
  EXPECT_TRUE(run(forwarded));
  EXPECT_FALSE(run(forwarded));
  Request spoofed{verb::get, "/health", {{"x-forwarded-for", "203.0.113.8"}}, "127.0.0.3"};
  net::http::request_header<> head;
  head.set("x-forwarded-for", "203.0.113.8");
  net::RequestContext ctx(head, asio::ip::make_address("127.0.0.3"), nullptr);
  EXPECT_EQ(rate_limit_key(ctx, config.server.trusted_proxies), "127.0.0.3");
}

TEST_F(GatewayAppTest, CorsPreflightFollowsThePolicy) {
  auto config = sidecar_config();
  config.server.cors.allowed_origins = {"https://app.example", "*"};
  config.server.cors.allowed_methods = {"get", "POST"};
  build(config);
  auto granted =
      run({verb::options,
           "/health",
           {{"origin", "https://other.example"}, {"access-control-request-method", "POST"}}});
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status(), net::http::status::ok);
  EXPECT_EQ(granted->message[net::http::field::access_control_allow_origin],
            "https://other.example");
  EXPECT_EQ(granted->message[net::http::field::access_control_max_age], "3600");
  auto refused =
      run({verb::options,
           "/health",
           {{"origin", "https://other.example"}, {"access-control-request-method", "GET"}}});
  EXPECT_EQ(refused->status(), net::http::status::bad_request);
}

TEST(ServerPiecesTest, FactoryRefusesCorsSettingsThatSkippedValidation) {
  config::GatewayConfig config;
  config.server.cors.allowed_origins = {"*"};
  config.server.cors.allow_credentials = true;
  auto state = std::make_shared<GatewayAppState>();
  state->publish_config(std::make_shared<const config::GatewayConfig>(config));
  const auto app = configure_app(state);
  ASSERT_FALSE(app);
  EXPECT_TRUE(
      app.error().starts_with("invalid CORS configuration reached app factory: CORS cannot "
                              "allow all origins (*) when credentials are enabled"))
      << app.error();
  // An origin that is no URI at all stops the application as well.
  config.server.cors.allowed_origins = {"https://app.example", "not an origin"};
  state->publish_config(std::make_shared<const config::GatewayConfig>(config));
  EXPECT_EQ(configure_app(state).error(), "CORS origin is not a valid URI: not an origin");
}

// The cleanup runs at once and then every minute until its timer is
// cancelled; an entry with no requests and a full bucket goes.
TEST(ServerPiecesTest, RateLimitCleanupPrunesAtOnceAndStopsWithItsTimer) {
  auto limiter = std::make_shared<core::RateLimiter>(core::RateLimitAlgorithm::kTokenBucket, 0);
  EXPECT_FALSE(limiter->check("client").allowed);
  EXPECT_EQ(limiter->size(), 1u);
  asio::io_context io;
  auto timer = std::make_shared<asio::steady_timer>(io);
  bool ended = false;
  asio::co_spawn(io, cleanup_rate_limit_entries(limiter, timer),
                 [&](std::exception_ptr) { ended = true; });
  io.poll();
  EXPECT_EQ(limiter->size(), 0u);
  EXPECT_FALSE(ended);
  timer->cancel();
  io.run();
  EXPECT_TRUE(ended);
}

TEST(ServerPiecesTest, EnvelopeTimestampAndBindMessages) {
  EXPECT_EQ(api_error(net::http::status::not_found, "x").message.body(),
            R"({"success":false,"error":"x"})");
  EXPECT_EQ(api_success(nullptr).message.body(), R"({"success":true,"data":null})");
  // Floats keep a fraction and never take the exponent form.
  EXPECT_EQ(api_success(boost::json::object{{"cpu_usage", 0.0}, {"load", 46.5}}).message.body(),
            R"({"success":true,"data":{"cpu_usage":0.0,"load":46.5}})");
  net::Response typed = net::make_response(net::http::status::ok, "", "text/x");
  EXPECT_EQ(
      write_api_envelope(typed, boost::json::object{}).message[net::http::field::content_type],
      "text/x");
  Pagination page{3, 10, 25};
  EXPECT_EQ(page.pages(), 3u);
  EXPECT_EQ(boost::json::value(page.to_json()).at("has_next"), false);
  EXPECT_EQ(boost::json::value(page.to_json()).at("has_prev"), true);
  EXPECT_EQ(Pagination({1, 10, 0}).pages(), 0u);

  using namespace std::chrono;
  const sys_seconds base = sys_days{year{2024} / 1 / 2} + hours{3} + minutes{4} + seconds{5};
  EXPECT_EQ(format_timestamp(base), "2024-01-02T03:04:05Z");
  EXPECT_EQ(format_timestamp(base + milliseconds{250}), "2024-01-02T03:04:05.250Z");
  EXPECT_EQ(format_timestamp(base + microseconds{1}), "2024-01-02T03:04:05.000001Z");
  EXPECT_EQ(format_timestamp(base + nanoseconds{7}), "2024-01-02T03:04:05.000000007Z");

  const auto in_use =
      bind_error_message("0.0.0.0:8000", 8000, "Address already in use (os error 98)");
  EXPECT_NE(in_use.find("│  ❌ Error: Port 8000 is already in use\n"), std::string::npos);
  EXPECT_NE(in_use.find("│     --port 8001 or PORT=8001\n"), std::string::npos);
  EXPECT_TRUE(in_use.starts_with("\n┌"));
  EXPECT_NE(
      bind_error_message("h:80", 80, "Permission denied").find("Permission denied for port 80"),
      std::string::npos);
  EXPECT_EQ(bind_error_message("nowhere:1", 1, "Host not found"),
            "Failed to bind to nowhere:1: Host not found");
  EXPECT_TRUE(is_loopback_host("127.0.0.1"));
  EXPECT_TRUE(is_loopback_host("::1"));
  EXPECT_FALSE(is_loopback_host("0.0.0.0"));
}

}  // namespace
}  // namespace zelm::server
