#pragma once

// Masks secrets in texts before they are stored in the request log or used
// in an upstream failure message: JSON by key name (written back compact,
// keys sorted), other text after bearer-token prefixes.

#include <boost/json/value.hpp>

#include <string>
#include <string_view>

namespace zelm::target_route {

inline constexpr std::string_view kRedactedMask = "[redacted]";

std::string redact_secrets(std::string_view text);
void redact_json_value(boost::json::value& value);

}  // namespace zelm::target_route
