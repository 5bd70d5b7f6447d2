#include "common/log/log.h"
#include "common/net/extractors.h"
#include "zelm/server/middleware/layers.h"

#include <openssl/rand.h>

#include <array>
#include <random>

namespace zelm::server {

namespace net = zazava::net;

std::string new_uuid_v4() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    std::random_device device;  // the kernel's source as well
    for (auto& byte : bytes)
      byte = static_cast<unsigned char>(device());
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0f]);
  }
  return text;
}

net::Middleware request_id_layer() {
  return
      [](net::RequestContext& ctx, const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
        std::string id;
        const auto given = ctx.header("x-request-id");
        if (given && !given->empty() && net::is_visible_ascii(*given)) {
          id = std::string(*given);
        } else {
          id = new_uuid_v4();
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
