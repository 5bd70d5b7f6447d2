#pragma once

// WebSocket connections on the HTTP server: a handler that wants to take a
// request over answers it with accept_websocket(); the server then completes
// the handshake with that request and hands the connection to the session.
//
//   router.route(http::verb::get, "/socket", [](RequestContext& ctx) -> awaitable<Outcome> {
//     if (!is_websocket_upgrade(ctx)) co_return make_text_response(http::status::upgrade_required,
//     ""); co_return accept_websocket([](WebSocket& ws) -> awaitable<void> { ... });
//   });
//
// The session owns the connection until it returns; the server closes it then.

#include "common/net/http_types.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <cstddef>
#include <functional>

namespace zazava::net {

class RequestContext;

// The stream a session reads and writes. It borrows the server's TCP stream,
// so that stopping the server can still close the connection.
using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream&>;

struct WebSocketOptions {
  // A message above this size (after reassembling its frames) ends the
  // connection with the "message too big" close code.
  std::size_t max_message_bytes = 1024 * 1024;
  // Time the handshake, and a closing handshake, may take.
  std::chrono::milliseconds handshake_timeout{10'000};
  // A connection silent for this long is pinged; one that stays silent for
  // another period is dropped.
  std::chrono::milliseconds idle_timeout{60'000};
};

using WebSocketSession = std::function<boost::asio::awaitable<void>(WebSocket&)>;

// What the server needs to take a connection over after a handler agreed.
class Upgrade {
 public:
  Upgrade(WebSocketSession session, WebSocketOptions options)
      : session_(std::move(session)), options_(options) {}
  const WebSocketSession& session() const noexcept { return session_; }
  const WebSocketOptions& options() const noexcept { return options_; }

 private:
  WebSocketSession session_;
  WebSocketOptions options_;
};

// True for a GET that asks to become a WebSocket ("Upgrade: websocket").
bool is_websocket_upgrade(const RequestContext& ctx);

// An answer that makes the server accept the upgrade and run `session`. On a
// request that is no WebSocket upgrade the server answers 426 instead.
Response accept_websocket(WebSocketSession session, WebSocketOptions options = {});

}  // namespace zazava::net
