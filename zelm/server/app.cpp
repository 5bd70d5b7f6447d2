#include "zelm/server/app.h"

#include "common/log/log.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/middleware/layers.h"

#include <boost/asio/post.hpp>

namespace zelm::server {

namespace {

core::RateLimitAlgorithm algorithm_of(config::RateLimitStrategy strategy) {
  switch (strategy) {
    case config::RateLimitStrategy::kFixedWindow:
      return core::RateLimitAlgorithm::kFixedWindow;
    case config::RateLimitStrategy::kSlidingWindow:
      return core::RateLimitAlgorithm::kSlidingWindow;
    case config::RateLimitStrategy::kTokenBucket:
      break;
  }
  return core::RateLimitAlgorithm::kTokenBucket;
}

}  // namespace

std::shared_ptr<zazava::net::Application> configure_app(std::shared_ptr<GatewayAppState> state,
                                                        const HandlerTable& handlers) {
  zazava::log::logger("varrow::server::http")->info("Setting up routes and middleware");
  const auto config = state->config();
  const auto& limits = config->rate_limit;
  if (limits.enabled) {
    std::call_once(state->rate_limiter_once, [&] {
      state->rate_limiter = std::make_shared<core::RateLimiter>(algorithm_of(limits.strategy),
                                                                limits.default_rpm, limits.enabled);
      zazava::log::logger("varrow::server::http")
          ->info("Global rate limiter initialized (strategy={}, rpm={})",
                 config::rate_limit_strategy_display_name(limits.strategy), limits.default_rpm);
    });
  }
  auto app = std::make_shared<zazava::net::Application>();
  app->wrap_inner("request_id", request_id_layer());
  if (limits.enabled) app->wrap_inner("rate_limit", rate_limit_layer(state, state->rate_limiter));
  app->wrap_inner("auth", auth_layer(state));
  app->wrap_inner("security_headers", security_headers_layer());
  app->wrap_inner("default_headers", default_headers_layer());
  app->wrap_inner("access_log", access_log_layer());
  app->wrap_inner("cors", cors_layer(config->server.cors));
  configure_routes(app->router(), state, handlers);
  return app;
}

}  // namespace zelm::server
