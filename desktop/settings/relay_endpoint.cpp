#include "desktop/settings/relay_endpoint.h"

#include "common/text/unicode_text.h"
#include "common/url/whatwg_url.h"

namespace zazava::settings {

std::expected<std::string, std::string> validate_relay_endpoint(std::string_view endpoint) {
  auto url = url::parse_whatwg_url(text::trim_white_space(endpoint));
  if (!url) return std::unexpected("invalid Relay endpoint: " + url.error());
  if (url->scheme != "wss") return std::unexpected(std::string("Relay endpoint must use wss://"));
  if (!url->host || url->host->empty()) {
    return std::unexpected(std::string("Relay endpoint must include a host"));
  }
  if (!url->username.empty() || !url->password.empty()) {
    return std::unexpected(std::string("Relay endpoint must not include credentials"));
  }
  if (url->query || url->fragment) {
    return std::unexpected(std::string("Relay endpoint must not include a query or fragment"));
  }
  const auto path = url->pathname();
  if (!path.empty() && path != "/") {
    return std::unexpected(std::string("Relay endpoint must be an origin without a path"));
  }
  url->path.clear();
  auto canonical = url->serialize();
  while (!canonical.empty() && canonical.back() == '/')
    canonical.pop_back();
  return canonical;
}

}  // namespace zazava::settings
