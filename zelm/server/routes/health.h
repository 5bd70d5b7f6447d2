#pragma once

#include "common/net/router.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zelm::server {

struct GatewayAppState;

inline constexpr const char* kServiceName = "Varrow Gateway";
inline constexpr const char* kServiceVersion = "0.4.16";

// RFC 3339 in UTC ending in "Z"; the fraction has 3, 6 or 9 digits, the
// fewest that hold it exactly, and is left out when it is zero.
std::string format_timestamp(std::chrono::system_clock::time_point time);

// Whole seconds since the first request that asked for the uptime.
std::uint64_t gateway_uptime_seconds();

// The five health routes: scope "/health" and the root routes "/status",
// "/version" and "/metrics" (the caller places them in the route order).
void add_health_scope(zazava::net::Router& router, std::shared_ptr<GatewayAppState> state);
void add_root_status_routes(zazava::net::Router& router, std::shared_ptr<GatewayAppState> state);

}  // namespace zelm::server
