#pragma once
// Agent events on their way to the chat windows: the thread-title branch in
// front of the bridge's event path, and the stage log that the path writes.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/telemetry/turn_telemetry_store.h"
#include "desktop/bridge/app_server_event_path.h"

namespace zazava::agent {

namespace asio = boost::asio;

// The entry of every agent and synthetic event of a session into the road to
// the chat windows (bridge::AppServerEventPath): a "thread/name/updated"
// with a thread id and a title is emitted only after the title is stored.
class AgentEventPipeline : public std::enable_shared_from_this<AgentEventPipeline> {
 public:
  // Stores a thread title (workspace id, thread id, title).
  using PersistThreadName = std::function<asio::awaitable<std::expected<void, std::string>>(
      std::string, std::string, std::string)>;

  AgentEventPipeline(asio::any_io_executor executor, bridge::AppServerEventPath& path,
                     PersistThreadName persist_thread_name = {});

  // `attached`: the event comes from a child of this process (its turns feed
  // this process's telemetry), not from the session broker.
  void handle_app_server_event(AppServerEvent event, bool attached);

  // The sink of kind "application handle" for a session's readers.
  EventSink sink(bool attached);
  // Where a detached session's notices of stored turn telemetry go: every
  // window, as "zazava://thread-telemetry-updated".
  std::function<void(const ThreadTelemetryUpdatedEvent&)> telemetry_sink();

 private:
  asio::any_io_executor executor_;
  bridge::AppServerEventPath& path_;
  PersistThreadName persist_thread_name_;
};

// True when the text mentions approval or permission (ASCII case ignored).
bool classify_permission_request(std::string_view text);

// The one diagnostic line for selected events; "" when it does not qualify.
std::string app_server_event_stage_line(std::string_view stage, const AppServerEvent& event);
// The stage-log observer of the bridge's event path.
void log_app_server_event_stage(std::string_view stage, const AppServerEvent& event);

}  // namespace zazava::agent
