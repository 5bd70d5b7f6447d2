#pragma once

#include "common/net/router.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::server {

struct GatewayAppState;

// Handlers that later parts of the server provide, by handler name (for
// example "register_targets_handler"). A route whose handler is not given
// answers 501 with the sidecar's error body naming the route.
using HandlerTable = std::vector<std::pair<std::string, zazava::net::Handler>>;

// Registers every route of the gateway in its matching order: "/health",
// "/status", "/version", "/metrics", "/auth", "/v1/keys", "/v1/teams",
// "/v1/budget", "/zazava" (with "/admin" before "/{target_id}/v1"),
// "/v1/pricing", "/v1".
void configure_routes(zazava::net::Router& router, std::shared_ptr<GatewayAppState> state,
                      const HandlerTable& handlers = {});

// Every route as "METHOD /path handler_name", in registration order.
std::vector<std::string> route_table_listing();

}  // namespace zelm::server
