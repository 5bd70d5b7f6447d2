#pragma once

// The handlers of the Zazava scopes (/zazava/admin and
// /zazava/{target_id}/v1), by the route table's handler names, sharing one
// pooled upstream client and one small pool for blocking work.

#include "common/net/http_server.h"
#include "common/net/http_types.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelm::target_route {

// What the server assembly hands the Zazava handlers besides the state.
struct ZazavaRouteSettings {
  // The stream idle time-out in seconds from the current configuration.
  std::function<std::uint64_t()> stream_idle_timeout_secs;
  // A copy of the running server's stop handle; none before it has started.
  std::function<std::optional<::zazava::net::StopHandle>()> stop_handle;
  // Hosts whose base URLs may point into the local network.
  std::vector<std::string> private_upstream_hosts;
};

std::vector<std::pair<std::string, ::zazava::net::Handler>> make_zazava_route_handlers(
    std::shared_ptr<ZazavaRouteState> state, ZazavaRouteSettings settings);

}  // namespace zelm::target_route
