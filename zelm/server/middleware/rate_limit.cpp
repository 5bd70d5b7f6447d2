#include "common/log/log.h"
#include "common/net/extractors.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/middleware/layers.h"

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <chrono>

namespace zelm::server {

namespace net = zazava::net;

std::string rate_limit_key(const net::RequestContext& ctx,
                           const std::vector<std::string>& trusted_proxies) {
  // Keyed by where the request comes from, never by a header the caller can
  // vary at will: a fresh Authorization value must not buy a fresh budget.
  std::string key = net::peer_address_text(ctx);
  if (std::find(trusted_proxies.begin(), trusted_proxies.end(), key) != trusted_proxies.end()) {
    const auto forwarded = ctx.header("x-forwarded-for");
    if (forwarded && net::is_visible_ascii(*forwarded)) {
      std::string_view first = forwarded->substr(0, forwarded->find(','));
      while (!first.empty() && (first.front() == ' ' || first.front() == '\t'))
        first.remove_prefix(1);
      while (!first.empty() && (first.back() == ' ' || first.back() == '\t'))
        first.remove_suffix(1);
      if (!first.empty()) key = std::string(first);
    }
  }
  return key;
}

namespace {

net::Rejection rate_limit_rejection(std::uint64_t retry_after, std::uint32_t limit) {
  net::Response response = net::make_json_response(
      net::http::status::too_many_requests,
      R"({"error":{"code":429,"message":"Rate limit exceeded. Please retry after the indicated seconds.","type":"rate_limit_error"}})");
  response.message.set("Retry-After", std::to_string(retry_after));
  response.message.set("X-RateLimit-Limit", std::to_string(limit));
  return net::reject(std::move(response));
}

std::string format_duration(std::chrono::steady_clock::duration elapsed) {
  const double micros = std::chrono::duration<double, std::micro>(elapsed).count();
  if (micros < 1000) return fmt::format("{:.1f}µs", micros);
  if (micros < 1'000'000) return fmt::format("{:.1f}ms", micros / 1000);
  return fmt::format("{:.1f}s", micros / 1'000'000);
}

}  // namespace

net::Middleware rate_limit_layer(std::shared_ptr<GatewayAppState> state,
                                 std::shared_ptr<core::RateLimiter> limiter) {
  return [state, limiter](net::RequestContext& ctx,
                          const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
    const auto started = std::chrono::steady_clock::now();
    const auto config = state->config();
    const std::string key = rate_limit_key(ctx, config->server.trusted_proxies);
    const auto log = zazava::log::logger("varrow::server::middleware::rate_limit");
    const auto decision = limiter->check(key);
    if (!decision.allowed) {
      log->warn("Rate limit exceeded (global limiter): retry after {}s client={} path={}",
                decision.retry_after, key, ctx.path());
      co_return std::unexpected(rate_limit_rejection(decision.retry_after, limiter->limit()));
    }
    log->debug("Rate limit check passed (global limiter) client={} remaining={}", key,
               decision.remaining);
    auto outcome = co_await next(ctx);
    if (outcome) {
      const auto status = outcome->status();
      const auto reason = net::http::obsolete_reason(status);
      log->info("{} {} completed in {} with status {} {}", ctx.method_text(), ctx.path(),
                format_duration(std::chrono::steady_clock::now() - started),
                static_cast<unsigned>(status),
                reason == "<unknown-status>" ? "<unknown status code>" : std::string(reason));
    }
    co_return outcome;
  };
}

}  // namespace zelm::server
