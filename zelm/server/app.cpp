#include "zelm/server/app.h"

#include "common/log/log.h"
#include "zelm/config/validation/config_validation.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/middleware/layers.h"

#include <fmt/format.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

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

std::expected<std::shared_ptr<zazava::net::Application>, std::string> configure_app(
    std::shared_ptr<GatewayAppState> state, const HandlerTable& handlers) {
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
  // Validation refused these settings before the server was built; meeting
  // them here means a configuration that skipped it.
  if (auto cors = config::validate_cors_config(config->server.cors); !cors) {
    return std::unexpected(
        fmt::format("invalid CORS configuration reached app factory: {}", cors.error()));
  }
  auto cors = cors_layer(config->server.cors);
  if (!cors) return std::unexpected(std::move(cors.error()));
  auto app = std::make_shared<zazava::net::Application>();
  app->wrap_inner("request_id", request_id_layer());
  if (limits.enabled) app->wrap_inner("rate_limit", rate_limit_layer(state, state->rate_limiter));
  app->wrap_inner("auth", auth_layer(state));
  app->wrap_inner("security_headers", security_headers_layer());
  app->wrap_inner("default_headers", default_headers_layer());
  app->wrap_inner("access_log", access_log_layer());
  app->wrap_inner("cors", std::move(*cors));
  configure_routes(app->router(), state, handlers);
  return app;
}

boost::asio::awaitable<void> cleanup_rate_limit_entries(
    std::shared_ptr<core::RateLimiter> limiter, std::shared_ptr<boost::asio::steady_timer> timer) {
  for (;;) {
    limiter->cleanup();
    timer->expires_after(core::RateLimiter::kWindow);
    const auto [error] =
        co_await timer->async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (error) co_return;
  }
}

}  // namespace zelm::server
