#pragma once

// Agent messages as the chat windows receive them and the event journal keeps
// them, and the terminal-service activations sent beside them.

#include "common/json/record.h"

#include <boost/json/value.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zazava::bridge {

inline constexpr std::string_view kAppServerEventName = "zazava://app-server-event";
inline constexpr std::string_view kTerminalServiceActivationEventName =
    "zazava://terminal-service-activation";

struct AppServerEvent {
  std::string workspace_id;
  // Session profile (route) of the session; empty for some made-up messages.
  std::string profile_id;
  std::string session_key;
  // Set by the journal; absent before.
  std::optional<std::uint64_t> seq;
  std::optional<std::uint64_t> emitted_at_ms;
  // The agent's JSON-RPC message as it arrived, or a made-up one of that shape.
  boost::json::value message;
  // `message` as JSON text, when known: the agent's line it was parsed from,
  // or the journal's encoding. Shared, never changed; whoever changes
  // `message` must reset it. Delivery sends it as is instead of encoding
  // `message` again. Not a field of the JSON form.
  std::shared_ptr<const std::string> message_text = nullptr;
};

// The event as the chat windows receive it: the JSON form of the record,
// with `message_text` written as is when it is known.
std::string app_server_event_json(const AppServerEvent& event);

struct TerminalServiceActivation {
  std::string workspace_id;
  std::string thread_id;
  std::string session_key;
  std::string profile_id;
  // "agent-service-create", "agent-start", "agent-restart", "agent-stop",
  // "agent-send-input" or "agent-run-command".
  std::string source;
  bool activate_pane = true;
  boost::json::value service;
};

}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::AppServerEvent> {
  using E = zazava::bridge::AppServerEvent;
  static constexpr std::string_view name = "AppServerEvent";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &E::workspace_id),
                 field("profileId", &E::profile_id),
                 field("sessionKey", &E::session_key),
                 field("seq", &E::seq).skip_if_absent(),
                 field("emittedAtMs", &E::emitted_at_ms).skip_if_absent(),
                 field("message", &E::message)};
};

template <>
struct zazava::json::RecordTraits<zazava::bridge::TerminalServiceActivation> {
  using A = zazava::bridge::TerminalServiceActivation;
  static constexpr std::string_view name = "TerminalServiceActivation";
  static constexpr auto fields = std::tuple{field("workspaceId", &A::workspace_id),
                                            field("threadId", &A::thread_id),
                                            field("sessionKey", &A::session_key),
                                            field("profileId", &A::profile_id),
                                            field("source", &A::source),
                                            field("activatePane", &A::activate_pane),
                                            field("service", &A::service)};
};
