#pragma once

// The request layers of the gateway's application, outermost first:
// request id, rate limiting (when on), authentication, security headers,
// default headers, access log, CORS.

#include "common/net/application.h"
#include "zelm/config/gateway_config.h"
#include "zelm/core/rate_limiter/rate_limiter.h"

#include <expected>
#include <memory>
#include <string>

namespace zelm::server {

struct GatewayAppState;

// Takes "x-request-id" when it holds only tab and visible ASCII, else puts a
// fresh UUID v4 there; echoes it on every response that comes back.
zazava::net::Middleware request_id_layer();

// Limits requests per client per minute; a refusal is a 429 rejection with
// "Retry-After" and "X-RateLimit-Limit".
zazava::net::Middleware rate_limit_layer(std::shared_ptr<GatewayAppState> state,
                                         std::shared_ptr<core::RateLimiter> limiter);

// The client key of a request: the peer address in its normal text form, or
// the first X-Forwarded-For entry when the peer is a trusted proxy.
std::string rate_limit_key(const zazava::net::RequestContext& ctx,
                           const std::vector<std::string>& trusted_proxies);

zazava::net::Middleware auth_layer(std::shared_ptr<GatewayAppState> state);
zazava::net::Middleware security_headers_layer();
zazava::net::Middleware default_headers_layer();
zazava::net::Middleware access_log_layer();
// Fails when an allowed origin is not URI text (the application is then
// not built).
std::expected<zazava::net::Middleware, std::string> cors_layer(const config::CorsConfig& cors);

}  // namespace zelm::server
