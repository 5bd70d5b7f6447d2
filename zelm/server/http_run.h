#pragma once

#include "zelm/core/errors/gateway_error.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/routes/route_table.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace zelm::server {

// Binds "{host}:{port}", serves the gateway's application until a stop
// request (parent watchdog, administrative shutdown, SIGINT/SIGTERM), and
// returns once the server has stopped. In sidecar mode it watches the parent.
// `on_listening` (tests) receives the bound port.
boost::asio::awaitable<std::expected<void, GatewayError>> run_http_server(
    GatewayServer server, HandlerTable handlers = {},
    std::function<void(std::uint16_t)> on_listening = {});

// "localhost" or a loopback address literal.
bool is_loopback_host(std::string_view host);

// The message of a failed bind: the port-in-use box, the permission box, or
// "Failed to bind to {}: {}".
std::string bind_error_message(const std::string& address, std::uint16_t port,
                               const std::string& error_text);

}  // namespace zelm::server
