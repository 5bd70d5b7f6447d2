#include "common/log/log.h"
#include "common/net/extractors.h"
#include "common/util/random_id.h"
#include "zelm/server/middleware/layers.h"

namespace zelm::server {

namespace net = zazava::net;

net::Middleware request_id_layer() {
  return
      [](net::RequestContext& ctx, const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
        std::string id;
        const auto given = ctx.header("x-request-id");
        if (given && !given->empty() && net::is_visible_ascii(*given)) {
          id = std::string(*given);
        } else {
          id = zazava::random_uuid_v4();
          ctx.head().set("x-request-id", id);
        }
        zazava::log::logger("varrow::server::middleware")->debug("Processing request: {}", id);
        auto outcome = co_await next(ctx);
        if (outcome) outcome->message.set("x-request-id", id);
        co_return outcome;
      };
}

net::Middleware security_headers_layer() {
  return
      [](net::RequestContext& ctx, const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
        auto outcome = co_await next(ctx);
        if (!outcome) co_return outcome;
        auto& message = outcome->message;
        message.set("x-content-type-options", "nosniff");
        message.set("x-frame-options", "DENY");
        message.set("x-xss-protection", "1; mode=block");
        message.set("strict-transport-security", "max-age=31536000; includeSubDomains");
        message.set("referrer-policy", "strict-origin-when-cross-origin");
        co_return outcome;
      };
}

net::Middleware default_headers_layer() {
  return
      [](net::RequestContext& ctx, const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
        auto outcome = co_await next(ctx);
        if (outcome && outcome->message.find(net::http::field::server) == outcome->message.end()) {
          outcome->message.set(net::http::field::server, "Varrow");
        }
        co_return outcome;
      };
}

}  // namespace zelm::server
