#pragma once
// Readers of a finished "turn/start" exchange (the params sent, the answer
// received) and of a "thread/start" answer. They send nothing and keep no
// state.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "desktop/agent/telemetry/turn_start_route.h"
#include "desktop/agent/telemetry/turn_telemetry_tracker.h"

namespace zazava::agent {

// The registration of a turn the agent accepted; nothing when the answer
// carries `error`; an error text when params or answer lack what a
// registration needs.
std::expected<std::optional<TurnTelemetryRegistration>, std::string> parse_turn_start_exchange(
    std::string_view workspace_id, std::string_view profile_id, TurnStartRouteContext context,
    const boost::json::value& params, const boost::json::value& answer);

// result.thread.id of a "thread/start" answer, as stored (untrimmed).
std::expected<std::string, std::string> thread_id_from_start_response(
    const boost::json::value& answer);

// Trimmed of Unicode white space; blank becomes absent.
std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& value);

}  // namespace zazava::agent
