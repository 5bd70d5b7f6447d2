#pragma once
// Acting on a running turn: steering it with more input, interrupting it,
// and answering the agent's requests (approvals and the like) that it raised.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

struct TurnSteerRequest {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::string text;
  std::optional<boost::json::array> input_items;
  RouteRequest route;
  std::optional<std::string> window_label;
};

// "turn/steer" on the thread's session; the agent's answer, whatever it is.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> turn_steer(
    TurnAppState& state, TurnSteerRequest request);

// "turn/interrupt" on the thread's session; the agent's answer, whatever it
// is. On the account gateway's managed route the gateway is asked at the
// same time to cancel the thread's requests still running upstream; a
// failure of that is only logged.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> turn_interrupt(
    TurnAppState& state, std::string workspace_id, std::string thread_id, std::string turn_id,
    RouteRequest route);

// The phones' interrupt: sent in the background; only a failure to deliver
// is logged.
void send_turn_interrupt_in_background(SessionPtr session, std::string thread_id,
                                       std::string turn_id);

// The phones' "turn.interrupt" once its turn id is known: the thread's
// session (no route overrides) gets the interrupt in the background and the
// phone is answered at once with {"ok": true, "turnId"}.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> interrupt_turn_for_phone(
    TurnAppState& state, std::string workspace_id, std::string thread_id, std::string turn_id);

// Answers a server request of the agent with `result`. Only a request that
// is pending on the session is answered: with a thread id, pending for that
// thread on the thread's session; without one, pending on the session of the
// workspace and route.
boost::asio::awaitable<std::expected<void, std::string>> respond_to_server_request(
    TurnAppState& state, std::string workspace_id, boost::json::value request_id,
    boost::json::value result, std::optional<std::string> thread_id, RouteRequest route);

}  // namespace zazava::agent
