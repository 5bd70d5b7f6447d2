#pragma once

// The two calls the supplier test makes besides the registration: a
// validation (the sidecar converts a request for a target without calling
// upstream) and a probe (a real Responses request through the target's own
// route, the one the agent uses). Both hand back the sidecar's JSON answer.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/zelm_client/sidecar_http.h"
#include "desktop/zelm_client/target_registration.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

boost::asio::awaitable<std::expected<boost::json::value, std::string>> validate_zelm_target(
    const ZelmHost& host, const ZelmSidecarEndpoint& endpoint, const boost::json::value& target,
    const boost::json::value& request);

boost::asio::awaitable<std::expected<boost::json::value, std::string>> call_zelm_target_responses(
    const ZelmHost& host, const ZelmTargetRegistration& registration,
    const boost::json::value& request);

// Turns one answer of the sidecar into the call's outcome: the JSON answer
// on 2xx; the redacted error.message, or "HTTP <status>: <answer>", otherwise.
std::expected<boost::json::value, std::string> sidecar_json_answer(unsigned status,
                                                                   std::string_view body,
                                                                   std::string_view parse_message);

}  // namespace zazava::zelm_client
