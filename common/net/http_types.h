#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zazava::net {

namespace http = boost::beast::http;

class RequestContext;
class EventStream;
class Upgrade;

// A response as handlers and middleware see it. `body()` holds the whole body,
// unless `stream` is set: then the server sends the header with a chunked body
// and forwards every frame of the stream until its producer closes it. When
// `upgrade` is set the server takes the connection over as a WebSocket
// instead (websocket.h).
struct Response {
  http::response<http::string_body> message;
  std::shared_ptr<EventStream> stream;
  std::shared_ptr<Upgrade> upgrade;

  http::status status() const noexcept { return message.result(); }
};

// A request refused before it reached the inner layers. Layers hand it back to
// the server unchanged, so it carries none of the headers that layers add to
// responses (the server writes it as it is).
struct Rejection {
  Response response;
};

// What every handler and middleware produces: a response that travels back
// through the layers, or a rejection that passes them untouched.
using Outcome = std::expected<Response, Rejection>;

using Handler = std::function<boost::asio::awaitable<Outcome>(RequestContext&)>;

// Small builders used everywhere.
Response make_response(http::status status, std::string body = {},
                       std::string_view content_type = {});
Response make_text_response(http::status status, std::string body);
Response make_json_response(http::status status, std::string json_text);
Rejection reject(Response response);

}  // namespace zazava::net
