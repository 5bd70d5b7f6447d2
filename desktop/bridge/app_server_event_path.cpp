#include "desktop/bridge/app_server_event_path.h"

#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace zazava::bridge {

void AppServerEventPath::emit(AppServerEvent event, bool telemetry) {
  AppServerEvent stamped = journal_.append(std::move(event));
  if (observers_.journaled) observers_.journaled(stamped);
  if (observers_.capacity_retry) observers_.capacity_retry(stamped);
  if (telemetry && observers_.turn_telemetry) observers_.turn_telemetry(stamped);
  if (observers_.stage_log) observers_.stage_log("emit", stamped);
  if (observers_.route_dynamic_tool_call) {
    boost::asio::co_spawn(runtime_, observers_.route_dynamic_tool_call(stamped),
                          boost::asio::detached);
  }
  deliver(stamped);
}

void AppServerEventPath::emit_ui(AppServerEvent event) {
  AppServerEvent stamped = journal_.append(std::move(event));
  if (observers_.journaled) observers_.journaled(stamped);
  if (observers_.stage_log) observers_.stage_log("emit-ui", stamped);
  deliver(stamped);
}

void AppServerEventPath::deliver(const AppServerEvent& event) {
  if (windows_.emit_json_to_chat_windows(kAppServerEventName, app_server_event_json(event)) ==
      ChatDelivery::no_chat_window) {
    spdlog::debug(
        "[zazava app-server] skipped app-server event delivery because no chat window is "
        "available");
  }
}

void AppServerEventPath::deliver_terminal_service_activation(
    const TerminalServiceActivation& activation) {
  if (windows_.emit_to_chat_windows(kTerminalServiceActivationEventName, activation) ==
      ChatDelivery::no_chat_window) {
    spdlog::debug(
        "[zazava terminal] skipped service activation delivery because no chat window is "
        "available");
  }
}

}  // namespace zazava::bridge
