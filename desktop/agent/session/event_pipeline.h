#pragma once
// The road of every agent event to the chat windows: the thread-title
// branch, the event journal, the observers, the stage log and delivery as
// "zazava://app-server-event".

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/event_journal.h"

namespace zazava::agent {

inline constexpr std::string_view kAppServerEventName = "zazava://app-server-event";

// Delivery to the front end; the command bridge implements it.
class AppEventEmitter {
 public:
  virtual ~AppEventEmitter() = default;
  // Emits to every window labelled "main" or "detached-tab-*"; false when
  // there is no such window.
  virtual bool emit_to_chat_windows(std::string_view event_name,
                                    const boost::json::value& payload) = 0;
};

// Observers of other subsystems that sit on the road; each may be empty.
struct AgentEventHooks {
  std::function<void(const AppServerEvent&)> track_turn_activity;
  std::function<void(const AppServerEvent&)> observe_capacity_retry;
  std::function<void(const AppServerEvent&)> record_attached_turn_telemetry;
  std::function<void(const AppServerEvent&)> route_dynamic_tool_call;
  // Stores a thread title (workspace id, thread id, title).
  std::function<asio::awaitable<std::expected<void, std::string>>(std::string, std::string,
                                                                  std::string)>
      persist_thread_name;
};

class AgentEventPipeline : public std::enable_shared_from_this<AgentEventPipeline> {
 public:
  AgentEventPipeline(asio::any_io_executor executor, std::shared_ptr<AppEventEmitter> emitter,
                     AgentEventHooks hooks = {});

  // Entry point of every agent and synthetic event. A "thread/name/updated"
  // with a thread id and a title is emitted after the title is stored.
  void handle_app_server_event(AppServerEvent event, bool attached);
  // Journal, observers, stage log, delivery.
  void emit_app_server_event(AppServerEvent event, bool attached);

  // The sink of kind "application handle" for a session's readers.
  EventSink sink(bool attached);

  EventJournal& journal() { return journal_; }

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<AppEventEmitter> emitter_;
  AgentEventHooks hooks_;
  EventJournal journal_;
};

// True when the text mentions approval or permission (ASCII case ignored).
bool classify_permission_request(std::string_view text);

// The one diagnostic line for selected events; "" when it does not qualify.
std::string app_server_event_stage_line(std::string_view stage, const AppServerEvent& event);
void log_app_server_event_stage(std::string_view stage, const AppServerEvent& event);

}  // namespace zazava::agent
