#pragma once

#include "common/net/application.h"
#include "zelm/server/routes/route_table.h"

#include <memory>

namespace zelm::server {

struct GatewayAppState;

// The gateway's application: the seven layers in their order (request id,
// rate limiting when on, authentication, security headers, default headers,
// access log, CORS) around the route table.
std::shared_ptr<zazava::net::Application> configure_app(std::shared_ptr<GatewayAppState> state,
                                                        const HandlerTable& handlers = {});

}  // namespace zelm::server
