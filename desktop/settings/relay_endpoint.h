#pragma once

// The relay through which phones reach the desktop when they are not on its
// network: the settings field `mobileGatewayRelayEndpoint`.

#include <expected>
#include <string>
#include <string_view>

namespace zazava::settings {

// Accepts a wss:// origin (scheme, host, optional non-default port, at most a
// "/" after it) and returns it in canonical form: lower case, international
// hosts in ASCII, port 443 dropped, no trailing slash ("wss://relay.example"
// or "wss://10.0.0.2:8443"). Errors, checked in this order:
//   "invalid Relay endpoint: " + the URL parser's text (not a URL),
//   "Relay endpoint must use wss://",
//   "Relay endpoint must include a host",
//   "Relay endpoint must not include credentials",
//   "Relay endpoint must not include a query or fragment",
//   "Relay endpoint must be an origin without a path".
std::expected<std::string, std::string> validate_relay_endpoint(std::string_view endpoint);

}  // namespace zazava::settings
