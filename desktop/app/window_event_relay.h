#pragma once

// The application state's way to the windows: an EventEmitter that hands
// every event to the command bridge while it serves. The state exists before
// the bridge starts and may outlive it (tasks keep the state), so whoever
// sends events holds this relay rather than the bridge itself. Events sent
// while no bridge is attached reach nobody: no window exists then.

#include <shared_mutex>

#include "desktop/bridge/event_emitter.h"

namespace zazava::app {

class WindowEventRelay final : public bridge::EventEmitter {
 public:
  // `windows` stays in use until detach() returns; the caller keeps it alive
  // that long.
  void attach(bridge::EventEmitter& windows);
  // Waits for sends under way, then drops the bridge.
  void detach();

  void emit_json(std::string_view event, std::string_view payload_json) override;
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view event,
                                                 std::string_view payload_json) override;
  bool emit_json_to(std::string_view label, std::string_view event,
                    std::string_view payload_json) override;

 private:
  // Shared across a send (sends of the bridge never wait for a window);
  // exclusive while the bridge is attached or dropped.
  std::shared_mutex mutex_;
  bridge::EventEmitter* windows_ = nullptr;
};

}  // namespace zazava::app
