#pragma once

#include "zelm/core/errors/gateway_error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelm::target_route {

// A supplier's answer outside 200..299 as the gateway error the agent sees;
// the supplier's own text (error.message, else message, else the body) is
// masked first. Never fails.
GatewayError map_upstream_error(std::string_view provider_type, std::uint16_t status,
                                std::string_view body);

// "{base}/chat/completions" unless the base already ends that way.
std::string chat_completions_url(std::string_view base_url);

}  // namespace zelm::target_route
