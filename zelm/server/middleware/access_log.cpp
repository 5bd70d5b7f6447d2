#include "common/log/log.h"
#include "common/net/extractors.h"
#include "zelm/server/middleware/layers.h"

#include <chrono>

namespace zelm::server {

namespace net = zazava::net;

// One line per answered request: %a "%r" %s %b "%{Referer}i" "%{User-Agent}i" %T
net::Middleware access_log_layer() {
  return [](net::RequestContext& ctx,
            const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
    const auto started = std::chrono::steady_clock::now();
    const std::string first_line =
        std::string(ctx.method_text()) + " " + std::string(ctx.head().target()) + " HTTP/1.1";
    auto outcome = co_await next(ctx);
    if (!outcome) co_return outcome;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto header = [&](net::http::field field) {
      return std::string(ctx.header(field).value_or("-"));
    };
    zazava::log::logger("varrow::server::access")
        ->info("{} \"{}\" {} {} \"{}\" \"{}\" {:.6f}", net::peer_address_text(ctx), first_line,
               static_cast<unsigned>(outcome->status()), outcome->message.body().size(),
               header(net::http::field::referer), header(net::http::field::user_agent), seconds);
    co_return outcome;
  };
}

}  // namespace zelm::server
