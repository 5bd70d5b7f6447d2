#include "desktop/app/window_event_relay.h"

namespace zazava::app {

void WindowEventRelay::attach(bridge::EventEmitter& windows) {
  std::unique_lock lock(mutex_);
  windows_ = &windows;
}

void WindowEventRelay::detach() {
  std::unique_lock lock(mutex_);
  windows_ = nullptr;
}

void WindowEventRelay::emit_json(std::string_view event, std::string_view payload_json) {
  std::shared_lock lock(mutex_);
  if (windows_) windows_->emit_json(event, payload_json);
}

bridge::ChatDelivery WindowEventRelay::emit_json_to_chat_windows(std::string_view event,
                                                                 std::string_view payload_json) {
  std::shared_lock lock(mutex_);
  if (!windows_) return bridge::ChatDelivery::no_window;
  return windows_->emit_json_to_chat_windows(event, payload_json);
}

bool WindowEventRelay::emit_json_to(std::string_view label, std::string_view event,
                                    std::string_view payload_json) {
  std::shared_lock lock(mutex_);
  return windows_ && windows_->emit_json_to(label, event, payload_json);
}

}  // namespace zazava::app
