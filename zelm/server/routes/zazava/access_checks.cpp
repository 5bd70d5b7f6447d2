#include "zelm/server/routes/zazava/access_checks.h"

#include "zelm/server/routes/zazava/bearer_token.h"

#include <fmt/format.h>

namespace zelm::target_route {

namespace net = ::zazava::net;
namespace http = boost::beast::http;

namespace {

net::Outcome unauthorized(std::string message) {
  HttpResponse response;
  response.result(http::status::unauthorized);
  return answer(write_dadeze_error_body(
      std::move(response), DadeZEErrorDetail{std::move(message), "authentication_error",
                                             std::nullopt, "authentication_error"}));
}

std::string_view error_type_for_status(std::uint16_t status) {
  if (status == 500 || status == 502 || status == 503 || status == 504) return "server_error";
  if (status == 401) return "authentication_error";
  return "invalid_request_error";
}

}  // namespace

std::expected<void, net::Outcome> check_admin_token(const ZazavaRouteState& state,
                                                    const net::RequestContext& ctx) {
  if (!state.admin_token) {
    return std::unexpected(unauthorized("Zazava admin token is not configured"));
  }
  const auto token = extract_bearer_token(ctx.header(http::field::authorization));
  if (!token || !tokens_equal(*token, *state.admin_token)) {
    return std::unexpected(unauthorized("invalid Zazava admin token"));
  }
  return {};
}

std::expected<ZazavaTarget, net::Outcome> check_target_token(const ZazavaRouteState& state,
                                                             const net::RequestContext& ctx,
                                                             std::string_view target_id) {
  auto target = state.targets.get(std::string(target_id));
  if (!target) {
    return std::unexpected(answer(gateway_error_to_dadeze_error(
        GatewayError::NotFound{fmt::format("Zazava target not found: {}", target_id)})));
  }
  const auto token = extract_bearer_token(ctx.header(http::field::authorization));
  if (!token || !tokens_equal(*token, target->bearer_token)) {
    return std::unexpected(unauthorized("invalid Zazava target token"));
  }
  return std::move(*target);
}

HttpResponse adapter_error_response(const AdapterError& error) {
  HttpResponse response;
  response.result(error.status);
  return write_dadeze_error_body(
      std::move(response),
      DadeZEErrorDetail{error.message, std::string(error_type_for_status(error.status)),
                        std::nullopt, error.code});
}

}  // namespace zelm::target_route
