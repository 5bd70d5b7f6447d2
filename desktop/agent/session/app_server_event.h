#pragma once
// One agent message as the chat windows receive it and the event journal
// keeps it, and small readers of agent messages.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <boost/json/value.hpp>

#include "common/json/record.h"

namespace zazava::agent {

struct AppServerEvent {
  std::string workspace_id;
  std::string profile_id;
  std::string session_key;
  std::optional<std::uint64_t> seq;            // set by the event journal
  std::optional<std::uint64_t> emitted_at_ms;  // set by the event journal
  boost::json::value message;
};

// Where a session's readers and its connected event deliver their events.
// An empty function is the sink of kind "none": events are dropped.
using EventSink = std::function<void(AppServerEvent)>;

// The text of a top-level object's `id`: a string as is, a non-negative
// integer in decimal, anything else empty.
std::string message_id_text(const boost::json::value& message);
// The same rule for one member of the message's `params` object.
std::string message_param_text(const boost::json::value& message, std::string_view key);
// The text of `key` when `value` is an object whose `key` holds a string.
std::string_view json_str_field(const boost::json::value& value, std::string_view key);
// The message's `method` when it is a string, else empty.
std::string_view message_method(const boost::json::value& message);
// A non-negative integer `id` that fits 64 bits.
std::optional<std::uint64_t> numeric_message_id(const boost::json::value& message);
// The thread a message is about: params.threadId/thread_id, the same inside
// params.turn or params.item, else params.thread.id (trimmed, non-blank).
std::optional<std::string> notification_thread_id(const boost::json::value& message);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::AppServerEvent> {
  using R = zazava::agent::AppServerEvent;
  static constexpr std::string_view name = "AppServerEvent";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id).required(),
                 field("profileId", &R::profile_id).required(),
                 field("sessionKey", &R::session_key).required(),
                 field("seq", &R::seq).skip_if_absent(),
                 field("emittedAtMs", &R::emitted_at_ms).skip_if_absent(),
                 field("message", &R::message).required()};
  static constexpr bool positional_form = false;
};
