#pragma once

#include "common/net/application.h"
#include "zelm/core/rate_limiter/rate_limiter.h"
#include "zelm/server/routes/route_table.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <expected>
#include <memory>
#include <string>

namespace zelm::server {

struct GatewayAppState;

// The gateway's application: the seven layers in their order (request id,
// rate limiting when on, authentication, security headers, default headers,
// access log, CORS) around the route table. The first application built
// with rate limiting on makes the process-wide limiter. Fails only when CORS
// settings that validation refuses reach it ("invalid CORS configuration
// reached app factory: {}").
std::expected<std::shared_ptr<zazava::net::Application>, std::string> configure_app(
    std::shared_ptr<GatewayAppState> state, const HandlerTable& handlers = {});

// Prunes the limiter once a minute, the first time at once, until `timer` is
// cancelled: expired request instants go, and entries left with none and a
// full bucket are dropped.
boost::asio::awaitable<void> cleanup_rate_limit_entries(
    std::shared_ptr<core::RateLimiter> limiter, std::shared_ptr<boost::asio::steady_timer> timer);

}  // namespace zelm::server
