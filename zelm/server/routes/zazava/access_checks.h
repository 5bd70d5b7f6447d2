#pragma once

// The checks every handler of the Zazava scopes runs first: handlers of
// /zazava/admin want the administrative token the desktop program handed the
// sidecar at start, handlers of /zazava/{target_id}/v1 the token registered
// with that target. Both answer a failure in full; the handler returns it.

#include "common/net/http_types.h"
#include "common/net/request_context.h"
#include "zelm/core/errors/error_response.h"
#include "zelm/server/routes/zazava/adapter/adapter_error.h"
#include "zelm/server/routes/zazava/route_state.h"

#include <expected>
#include <string_view>

namespace zelm::target_route {

// Pass, or 401: "Zazava admin token is not configured" when the sidecar has
// none (whatever the caller sends), "invalid Zazava admin token" for a
// missing or wrong bearer token.
std::expected<void, ::zazava::net::Outcome> check_admin_token(
    const ZazavaRouteState& state, const ::zazava::net::RequestContext& ctx);

// A copy of the target, taken under its shard's lock; or 404 for an unknown
// id (whatever the token), 401 "invalid Zazava target token" for a missing
// or wrong one.
std::expected<ZazavaTarget, ::zazava::net::Outcome> check_target_token(
    const ZazavaRouteState& state, const ::zazava::net::RequestContext& ctx,
    std::string_view target_id);

// An adapter refusal as its DadeZE-style answer: its status, message and
// code; type "authentication_error" for 401, "server_error" for 500, 502,
// 503 and 504, "invalid_request_error" otherwise.
HttpResponse adapter_error_response(const AdapterError& error);

inline ::zazava::net::Outcome answer(HttpResponse response) {
  return ::zazava::net::Response{std::move(response), nullptr, nullptr};
}

}  // namespace zelm::target_route
