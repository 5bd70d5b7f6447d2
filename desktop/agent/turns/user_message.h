#pragma once
// One user message on an existing thread turned into an agent turn: the
// desktop composer's send_user_message, a phone's message and the
// model-capacity retry's resend all run this one body. It works out the
// turn's route, model, effort and tier from the request and the thread's
// stored route, does the bookkeeping of a sent message (browser window,
// Symphony root and title, phone message index, capacity retry, user-ingress
// event), starts the turn and stores what the user chose for the thread.

#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

inline constexpr std::string_view kIngressMobile = "mobile";
inline constexpr std::string_view kIngressCapacityRetry = "model_capacity_retry";

struct SendUserMessageRequest {
  std::string workspace_id;
  std::string thread_id;
  std::string text;
  std::optional<boost::json::array> input_items;
  std::optional<std::string> model;
  std::optional<bool> model_override_explicit;
  std::optional<std::string> effort;
  std::optional<std::string> service_tier;
  std::optional<bool> service_tier_explicit;
  std::optional<boost::json::value> collaboration_mode;
  std::optional<std::string> personality;
  std::optional<std::string> access_mode;
  RouteRequest route;
  std::optional<std::string> ingress_source;
  std::optional<std::string> source_message_id;
  // The label of the chat window that sent it (desktop only).
  std::optional<std::string> window_label;
};

// The agent's "turn/start" answer (also one carrying `error`), or an error
// text.
boost::asio::awaitable<std::expected<boost::json::value, std::string>> send_user_message_inner(
    TurnAppState& state, SendUserMessageRequest request);

}  // namespace zazava::agent
