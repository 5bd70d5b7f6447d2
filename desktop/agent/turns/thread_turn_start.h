#pragma once
// One "turn/start" for an existing thread, with the discipline around it:
// turn starts of a thread one at a time (a per-thread lock held for the
// whole call), the thread's developer instructions made current, at most one
// running turn per thread (the active-turn set, checked against the agent's
// own status when it disagrees), the route context the telemetry needs, and
// a pending Vantor disable completed once a turn was accepted.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

struct TurnStartRequest {
  boost::json::value params;
  std::string workspace_id;
  std::string thread_id;
  SessionRuntime runtime;
  std::string access_mode;
  SessionPtr session;
  // A side conversation's parent: the thread whose Vantor state applies.
  std::optional<std::string> parent_thread_id;
};

// The agent's answer (also one that carries `error`), or an error text such
// as "turn_active".
boost::asio::awaitable<std::expected<boost::json::value, std::string>> start_thread_turn(
    TurnAppState& state, TurnStartRequest request);

// Whether the agent reports a running turn on the thread ("thread/read"); the
// answer is written into the active-turn set.
boost::asio::awaitable<std::expected<bool, std::string>> read_thread_turn_activity(
    ActiveTurnSet& active_turns, SessionPtr session, std::string workspace_id,
    std::string thread_id);

// The route context of a turn on this runtime.
TurnStartRouteContext turn_start_route_context(const SessionRuntime& runtime);

}  // namespace zazava::agent
