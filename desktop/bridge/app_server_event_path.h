#pragma once

// The one road of agent messages to the chat windows. A message is stamped
// and kept in the journal, shown to the native observers that react to agent
// messages, written to the stage log and then delivered to every chat window
// as "zazava://app-server-event". Messages the program makes up for the
// windows take the short road (journal, stage log, delivery).
//
// The observers belong to other areas; they are set once at start-up, before
// the first message. Each must return at once (longer work goes to tasks of
// its own) and none can stop the road.

#include "desktop/bridge/app_server_event.h"
#include "desktop/bridge/app_server_event_journal.h"
#include "desktop/bridge/event_emitter.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string_view>

namespace zazava::bridge {

struct AppServerEventObservers {
  // Right after journaling (per-thread turn activity, the agent-event
  // broadcast channel).
  std::function<void(const AppServerEvent&)> journaled;
  // The model-capacity retry.
  std::function<void(const AppServerEvent&)> capacity_retry;
  // Turn telemetry; skipped for messages relayed by the workspace broker.
  std::function<void(const AppServerEvent&)> turn_telemetry;
  // The stage log: "emit" on the full road, "emit-ui" on the short one.
  std::function<void(std::string_view stage, const AppServerEvent&)> stage_log;
  // Runs as a detached task with its own copy of the message (the program's
  // own tools and the orchestrator's observers).
  std::function<boost::asio::awaitable<void>(AppServerEvent)> route_dynamic_tool_call;
};

class AppServerEventPath {
 public:
  AppServerEventPath(AppServerEventJournal& journal, EventEmitter& windows,
                     boost::asio::any_io_executor runtime, AppServerEventObservers observers = {})
      : journal_(journal),
        windows_(windows),
        runtime_(std::move(runtime)),
        observers_(std::move(observers)) {}

  // The full road; `telemetry` is false for messages the broker relays.
  void emit(AppServerEvent event, bool telemetry);
  // The short road of made-up messages.
  void emit_ui(AppServerEvent event);
  // Delivery alone: one copy to each chat window.
  void deliver(const AppServerEvent& event);
  // Terminal-service activations go to the chat windows too; they are not
  // journaled.
  void deliver_terminal_service_activation(const TerminalServiceActivation& activation);
  // Every window, for the events that accompany agent messages.
  EventEmitter& windows() const { return windows_; }

 private:
  AppServerEventJournal& journal_;
  EventEmitter& windows_;
  boost::asio::any_io_executor runtime_;
  AppServerEventObservers observers_;
};

}  // namespace zazava::bridge
