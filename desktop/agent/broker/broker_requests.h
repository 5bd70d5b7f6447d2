#pragma once
// What the broker does with one decoded request: the token check, then the
// kind's work on the session table and the sessions' children. Successful
// replies (and "invalid token", "session not found") are written here; an
// error text returned becomes the connection's one failure reply. An
// accepted "subscribe" streams events on the connection until it ends.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "desktop/agent/broker/broker_state.h"
#include "desktop/agent/session/broker_protocol.h"

namespace zazava::agent {

asio::awaitable<std::expected<void, std::string>> handle_broker_request(
    WorkspaceBrokerRequest request, WorkspaceBrokerState& state, asio::ip::tcp::socket& socket);

}  // namespace zazava::agent
