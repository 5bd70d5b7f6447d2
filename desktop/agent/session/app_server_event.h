#pragma once
// Agent events as the sessions deliver them, and small readers of agent
// messages.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <boost/json/value.hpp>

#include "desktop/bridge/app_server_event.h"
#include "desktop/bridge/app_server_event_journal.h"

namespace zazava::agent {

using bridge::AppServerEvent;
using bridge::notification_thread_id;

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
}  // namespace zazava::agent
