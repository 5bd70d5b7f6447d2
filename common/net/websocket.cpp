#include "common/net/websocket.h"

#include "common/net/request_context.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include <memory>
#include <utility>

namespace zazava::net {

bool is_websocket_upgrade(const RequestContext& ctx) {
  return boost::beast::websocket::is_upgrade(ctx.head());
}

Response accept_websocket(WebSocketSession session, WebSocketOptions options) {
  Response response = make_response(http::status::switching_protocols);
  response.upgrade = std::make_shared<Upgrade>(std::move(session), options);
  return response;
}

}  // namespace zazava::net
