#include "zelm/server/routes/zazava/upstream_error.h"

#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/redaction.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

namespace zelm::target_route {

namespace json = boost::json;

GatewayError map_upstream_error(std::string_view provider_type, std::uint16_t status,
                                std::string_view body) {
  std::string message(body);
  boost::system::error_code ec;
  const auto parsed = json::parse(body, ec);
  if (!ec && parsed.is_object()) {
    const auto& object = parsed.get_object();
    const auto* error = object_member(object, "error");
    if (const auto nested = error != nullptr ? string_member(*error, "message") : std::nullopt) {
      message = std::string(*nested);
    } else if (const auto top = string_member(object, "message")) {
      message = std::string(*top);
    }
  }
  message = redact_secrets(message);
  const auto trimmed = trim(provider_type);
  const std::string label = trimmed.empty() ? std::string("upstream") : std::string(trimmed);
  switch (status) {
    case 400:
      return GatewayError::BadRequest{message};
    case 401:
      return GatewayError::Auth{fmt::format("{} authentication failed", label)};
    case 403:
      return GatewayError::Forbidden{fmt::format("{} request forbidden: {}", label, message)};
    case 404:
      return GatewayError::NotFound{
          fmt::format("{} upstream endpoint or model not found: {}", label, message)};
    case 408:
    case 504:
      return GatewayError::Timeout{message};
    case 429:
      return GatewayError::RateLimit{message};
    default:
      break;
  }
  if (status >= 500 && status <= 599) {
    return GatewayError::Unavailable{fmt::format("{} upstream error: {}", label, message)};
  }
  return GatewayError::Network{fmt::format("{} upstream HTTP {}: {}", label, status, message)};
}

std::string chat_completions_url(std::string_view base_url) {
  auto url = trim(base_url);
  while (!url.empty() && url.back() == '/')
    url.remove_suffix(1);
  constexpr std::string_view kSuffix = "/chat/completions";
  if (url.size() >= kSuffix.size() && url.ends_with(kSuffix)) return std::string(url);
  return fmt::format("{}{}", url, kSuffix);
}

}  // namespace zelm::target_route
