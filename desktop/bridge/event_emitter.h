#pragma once

// Where the native side sends front-end events: a name ("zazava://..." or one
// of the plain names such as "terminal-output") and a JSON payload. A window
// receives an event only while its page listens to that name. Sending never
// waits for a window.

#include "common/json/record.h"

#include <string>
#include <string_view>

namespace zazava::bridge {

// What became of an event addressed to the chat windows.
enum class ChatDelivery {
  // The application has no window at all.
  no_window,
  // Windows exist, but none of them shows chats.
  no_chat_window,
  // Sent to every chat window ("main" and each "detached-tab-*").
  delivered,
};

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;

  // `payload_json` is one JSON value as compact text.
  // To every window of the application.
  virtual void emit_json(std::string_view event, std::string_view payload_json) = 0;
  // To the chat windows only.
  virtual ChatDelivery emit_json_to_chat_windows(std::string_view event,
                                                 std::string_view payload_json) = 0;
  // To the window or web view of this label; false when there is none.
  virtual bool emit_json_to(std::string_view label, std::string_view event,
                            std::string_view payload_json) = 0;

  // The same with a payload the JSON codec writes (a record, a
  // boost::json::value, a string, ...).
  template <class T>
  void emit(std::string_view event, const T& payload) {
    emit_json(event, json::to_json(payload));
  }
  template <class T>
  ChatDelivery emit_to_chat_windows(std::string_view event, const T& payload) {
    return emit_json_to_chat_windows(event, json::to_json(payload));
  }
  template <class T>
  bool emit_to(std::string_view label, std::string_view event, const T& payload) {
    return emit_json_to(label, event, json::to_json(payload));
  }
  // An event without payload (a signal): the payload is null.
  void emit_signal(std::string_view event) { emit_json(event, "null"); }
};

}  // namespace zazava::bridge
