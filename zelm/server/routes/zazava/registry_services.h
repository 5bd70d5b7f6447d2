#pragma once

// What the handlers of the target registry share besides the route state:
// the pooled upstream client (model listing), the executor for blocking
// work (name lookups of base URLs, cache file writes), the running server's
// stop handle, and the upstream address rules.

#include "common/net/http_server.h"
#include "common/net/pooled_http_client.h"
#include "zelm/config/validation/url_safety.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelm::target_route {

// Registered targets at most; a registration that replaces one of the same
// id is always taken. The desktop program registers a handful.
inline constexpr std::size_t kMaxRegisteredTargets = 1024;

// Hosts (comma-separated) whose base URLs may point into the local network
// although the upstream address check refuses such addresses: a supplier the
// user runs on this machine or the LAN, a fake supplier in tests.
inline constexpr const char* kPrivateUpstreamHostsVariable = "ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS";

struct TargetRegistryServices {
  std::shared_ptr<ZazavaRouteState> state;
  std::shared_ptr<::zazava::net::PooledHttpClient> client;
  boost::asio::any_io_executor blocking;
  // A copy of the running server's stop handle; none before it has started.
  std::function<std::optional<::zazava::net::StopHandle>()> stop_handle;
  config::HostResolver resolver = config::system_host_resolver();
  std::vector<std::string> private_upstream_hosts;
  std::size_t max_targets = kMaxRegisteredTargets;
  // Whatever `blocking` belongs to, kept alive as long as the handlers.
  std::shared_ptr<void> owner;
};

// The host list of the variable's value: entries trimmed, lower-cased,
// empty ones dropped.
std::vector<std::string> parse_private_upstream_hosts(std::string_view value);

}  // namespace zelm::target_route
