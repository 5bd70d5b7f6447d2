#include "common/net/router.h"
#include "common/net/application.h"
#include "common/net/request_context.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <string>
#include <vector>

namespace zazava::net {
namespace {

namespace asio = boost::asio;

// Runs one request through `app` in-process and returns the answer.
Outcome run(const Application& app, http::verb method, std::string target) {
  asio::io_context io;
  http::request_header<> head;
  head.method(method);
  head.target(target);
  FixedBody body("");
  RequestContext ctx(head, std::nullopt, &body);
  auto future = asio::co_spawn(io, app.handle(ctx), asio::use_future);
  io.run();
  return future.get();
}

// A handler that answers its own name and the path parameters.
Handler named(std::string name) {
  return [name](RequestContext& ctx) -> asio::awaitable<Outcome> {
    std::string text = name;
    for (const auto& [key, value] : ctx.path_params())
      text += " " + key + "=" + value;
    co_return make_text_response(http::status::ok, text);
  };
}

std::string answer(const Outcome& outcome) {
  const auto& response = outcome ? *outcome : outcome.error().response;
  if (response.status() == http::status::not_found) {
    return response.message.body().empty() ? "404" : "404 with body";
  }
  return response.message.body();
}

class RouterTest : public ::testing::Test {
 protected:
  RouterTest() {
    auto& router = app_.router();
    router.scope("/health")
        .route(http::verb::get, "", named("health"))
        .route(http::verb::get, "/detailed", named("detailed"));
    router.route(http::verb::get, "/status", named("status"));
    auto& keys = router.scope("/v1/keys");
    keys.route(http::verb::post, "", named("create_key"))
        .route(http::verb::get, "", named("list_keys"))
        .route(http::verb::post, "/verify", named("verify_key"))
        .route(http::verb::get, "/{id}", named("get_key"))
        .route(http::verb::put, "/{id}", named("update_key"))
        .route(http::verb::post, "/{id}/rotate", named("rotate_key"));
    auto& zazava = router.scope("/zazava");
    zazava.scope("/admin").route(http::verb::get, "/health", named("admin_health"));
    zazava.scope("/{target_id}/v1")
        .route(http::verb::get, "/models", named("target_models"))
        .route(http::verb::post, "/responses", named("target_responses"));
    router.scope("/v1/pricing").route(http::verb::get, "/stats", named("pricing_stats"));
    auto& v1 = router.scope("/v1");
    v1.route(http::verb::get, "/models", named("list_models"))
        .route(http::verb::get, "/models/{model_id}", named("get_model"))
        .route(http::verb::get, "/teams/{id}/members/{user_id}/role", named("role"));
  }

  Application app_;
};

TEST_F(RouterTest, DispatchesByScopeOrderMethodAndPath) {
  struct Case {
    http::verb method;
    const char* target;
    const char* expected;
  };
  const Case cases[] = {
      {http::verb::get, "/health", "health"},
      {http::verb::get, "/health?verbose=1", "health"},
      {http::verb::get, "/health/detailed", "detailed"},
      {http::verb::get, "/status", "status"},
      {http::verb::get, "/health/", "404"},
      {http::verb::get, "/health/status", "404"},
      {http::verb::get, "/healthz", "404"},
      // An earlier scope takes its paths before the wider "/v1".
      {http::verb::get, "/v1/pricing/stats", "pricing_stats"},
      {http::verb::get, "/v1/models", "list_models"},
      {http::verb::get, "/v10/models", "404"},
      // Routes keep their order: POST /verify first, GET /{id} for GET.
      {http::verb::post, "/v1/keys/verify", "verify_key"},
      {http::verb::get, "/v1/keys/verify", "get_key id=verify"},
      {http::verb::put, "/v1/keys/k1", "update_key id=k1"},
      {http::verb::post, "/v1/keys/k1/rotate", "rotate_key id=k1"},
      {http::verb::patch, "/v1/keys/k1", "404"},
      {http::verb::get, "/v1/keys", "list_keys"},
      // A matching scope never hands the request back to a later entry.
      {http::verb::get, "/v1/keys/a/b", "404"},
      {http::verb::post, "/zazava/admin/v1/responses", "404"},
      {http::verb::get, "/zazava/admin/health", "admin_health"},
      {http::verb::get, "/zazava/t1/v1/models", "target_models target_id=t1"},
      {http::verb::post, "/zazava/t%2D1/v1/responses", "target_responses target_id=t-1"},
      // Parameters are one non-empty segment.
      {http::verb::get, "/v1/models/dadeze/gpt-4", "404"},
      {http::verb::get, "/v1/models/", "404"},
      {http::verb::get, "/v1/teams/t/members/u/role", "role id=t user_id=u"},
      {http::verb::get, "/nowhere", "404"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer(run(app_, c.method, c.target)), c.expected)
        << http::to_string(c.method) << " " << c.target;
  }
}

TEST(ApplicationTest, LayersRunOutermostFirstAndRejectionsSkipTheRest) {
  Application app;
  std::vector<std::string> trace;
  auto layer = [&trace](std::string name) -> Middleware {
    return [&trace, name](RequestContext& ctx, const Next& next) -> asio::awaitable<Outcome> {
      trace.push_back(name + ">");
      if (ctx.header("x-refuse") && *ctx.header("x-refuse") == name) {
        co_return std::unexpected(reject(make_text_response(http::status::forbidden, name)));
      }
      auto outcome = co_await next(ctx);
      trace.push_back("<" + name);
      if (outcome) outcome->message.set("x-" + name, "seen");
      co_return outcome;
    };
  };
  app.wrap_inner("outer", layer("outer")).wrap_inner("inner", layer("inner"));
  app.router().route(http::verb::get, "/x", named("x"));
  EXPECT_EQ(app.layer_names(), (std::vector<std::string>{"outer", "inner"}));

  auto outcome = run(app, http::verb::get, "/x");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(trace, (std::vector<std::string>{"outer>", "inner>", "<inner", "<outer"}));
  EXPECT_EQ(outcome->message["x-outer"], "seen");

  // A 404 from routing is a response and passes back through every layer.
  trace.clear();
  auto missing = run(app, http::verb::get, "/missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status(), http::status::not_found);
  EXPECT_EQ(missing->message["x-outer"], "seen");

  // A rejection by the outer layer never reaches the inner one.
  trace.clear();
  asio::io_context io;
  http::request_header<> head;
  head.method(http::verb::get);
  head.target("/x");
  head.set("x-refuse", "outer");
  FixedBody body("");
  RequestContext ctx(head, std::nullopt, &body);
  auto future = asio::co_spawn(io, app.handle(ctx), asio::use_future);
  io.run();
  auto refused = future.get();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().response.status(), http::status::forbidden);
  EXPECT_EQ(trace, (std::vector<std::string>{"outer>"}));
}

}  // namespace
}  // namespace zazava::net
