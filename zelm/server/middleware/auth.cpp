#include "common/text/unicode_text.h"
#include "zelm/core/errors/error_response.h"
#include "zelm/server/gateway_state.h"
#include "zelm/server/middleware/layers.h"

#include <array>

namespace zelm::server {

namespace net = zazava::net;

namespace {

constexpr std::array<std::string_view, 10> kExemptPaths = {"/health",
                                                           "/zazava",
                                                           "/auth/login",
                                                           "/auth/register",
                                                           "/auth/verify-email",
                                                           "/auth/login/callback",
                                                           "/auth/reset-password",
                                                           "/auth/forgot-password",
                                                           "/openapi.json",
                                                           "/docs"};

bool is_exempt(std::string_view path) {
  if (path.starts_with("/zazava/")) return true;
  return std::find(kExemptPaths.begin(), kExemptPaths.end(), path) != kExemptPaths.end();
}

enum class CredentialKind { kNone, kJwt, kApiKey };

CredentialKind find_credential(const net::RequestContext& ctx, const config::AuthConfig& auth) {
  if (const auto value = ctx.header(net::http::field::authorization)) {
    if (value->starts_with("Bearer ")) return CredentialKind::kJwt;
    if (value->starts_with("ApiKey ") || value->starts_with("gw-")) return CredentialKind::kApiKey;
  }
  const std::string header =
      zazava::text::to_ascii_lower(zazava::text::trim_white_space(auth.api_key_header));
  if (!header.empty() && header != "authorization" && header != "cookie" && ctx.header(header)) {
    return CredentialKind::kApiKey;
  }
  if (header != "x-api-key" && ctx.header("x-api-key")) return CredentialKind::kApiKey;
  return CredentialKind::kNone;
}

net::Rejection refuse(std::string message) {
  auto response = gateway_error_response(GatewayError(GatewayError::Auth{std::move(message)}));
  return net::reject(net::Response{std::move(response), nullptr, nullptr});
}

}  // namespace

// Exempt paths and a server with both credential kinds off pass untouched.
// Verifying a presented credential belongs to the authentication core; until
// it is part of the server, such requests are refused rather than let in.
net::Middleware auth_layer(std::shared_ptr<GatewayAppState> state) {
  return [state](net::RequestContext& ctx,
                 const net::Next& next) -> boost::asio::awaitable<net::Outcome> {
    if (is_exempt(ctx.path())) co_return co_await next(ctx);
    const auto config = state->config();
    const auto& auth = config->auth;
    if (!auth.enable_jwt && !auth.enable_api_key) co_return co_await next(ctx);
    switch (find_credential(ctx, auth)) {
      case CredentialKind::kNone:
        co_return std::unexpected(refuse("Missing authentication"));
      case CredentialKind::kJwt:
        if (!auth.enable_jwt) co_return std::unexpected(refuse("JWT authentication disabled"));
        break;
      case CredentialKind::kApiKey:
        if (!auth.enable_api_key)
          co_return std::unexpected(refuse("API key authentication disabled"));
        break;
    }
    co_return std::unexpected(refuse("Credential verification is not available in this build"));
  };
}

}  // namespace zelm::server
