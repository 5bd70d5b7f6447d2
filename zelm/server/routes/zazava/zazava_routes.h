#pragma once

// The handlers of the Zazava scopes that this library provides, by the
// route table's handler names, sharing one pooled upstream client and one
// small pool for file writes.

#include "common/net/http_types.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelm::target_route {

std::vector<std::pair<std::string, ::zazava::net::Handler>> make_zazava_route_handlers(
    std::shared_ptr<ZazavaRouteState> state,
    std::function<std::uint64_t()> stream_idle_timeout_secs);

}  // namespace zelm::target_route
