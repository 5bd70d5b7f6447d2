#pragma once
// One live agent session: a `codex app-server` child of this process
// (attached), or a session hosted by the workspace session broker (detached).
// Shared by reference counting between the session registry, the stdout
// reader and whoever is using it.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "common/process/child_process.h"
#include "desktop/agent/runtime/access_settings.h"
#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/async_primitives.h"
#include "desktop/agent/session/broker_protocol.h"
#include "desktop/agent/telemetry/turn_start_route.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

// What a pending request receives: the agent's whole reply object, or the
// text of a failure (closed transport, shutdown).
using ReplyOutcome = std::expected<boost::json::value, std::string>;

enum class SessionTransport { attached, detached };

// The running subscription of a detached session to its broker events.
class DetachedStreamTask;

class WorkspaceSession {
 public:
  WorkspaceSession(asio::any_io_executor executor, SessionTransport transport,
                   app_state::WorkspaceEntry workspace, std::string profile_id,
                   std::string runtime_fingerprint);

  asio::any_io_executor executor() const { return executor_; }
  SessionTransport transport() const { return transport_; }
  bool attached() const { return transport_ == SessionTransport::attached; }
  const app_state::WorkspaceEntry& workspace() const { return workspace_; }
  const std::string& workspace_id() const { return workspace_.id; }
  const std::string& profile_id() const { return profile_id_; }
  // workspace id "::" profile id
  const std::string& session_key() const { return session_key_; }
  const std::string& runtime_fingerprint() const { return runtime_fingerprint_; }

  // Every notification and server request of the agent (not replies), for
  // code that waits for one particular message.
  BroadcastChannel<boost::json::value>& notifications() { return notifications_; }
  std::shared_ptr<ThreadAccessSettingsCache> access_settings() const { return access_settings_; }

  std::atomic<std::uint64_t> next_request_id{1};
  std::atomic<bool> paginated_history{false};
  // True from the launch of an attached child until its transport closes or
  // the session is closed; never true again. Always false when detached.
  std::atomic<bool> transport_open{false};

  // --- attached transport; touched by the session operations only --------
  AsyncMutex child_lock;
  std::optional<process::ChildProcess> child;  // under child_lock
  AsyncMutex stdin_lock;
  std::optional<asio::posix::stream_descriptor> stdin_pipe;  // under stdin_lock
  std::mutex pending_mutex;
  std::map<std::uint64_t, OneShot<ReplyOutcome>::Sender> pending_replies;  // under pending_mutex

  // Server requests of the agent that wait for our answer: the id (as JSON
  // text) and the thread it belongs to. An answer is only written for one of
  // these, so a stale or forged answer never reaches the agent.
  void note_server_request(const boost::json::value& id, std::string thread_id);
  void forget_server_request(const boost::json::value& id);
  // Removes the request when it is pending for `thread_id` (any thread when
  // nothing is given); an error text otherwise.
  std::expected<void, std::string> take_server_request(const boost::json::value& id,
                                                       const std::optional<std::string>& thread_id);
  bool has_pending_server_request(const boost::json::value& id);

  // Built-in developer instructions per collaboration mode (turn code).
  AsyncMutex instructions_lock;
  std::mutex instructions_mutex;
  std::map<std::string, std::string> instructions_cache;

  // --- detached transport --------------------------------------------------
  std::optional<BrokerInfo> broker_info;
  std::string client_version;
  settings::ProviderProfile profile;
  std::optional<std::string> default_codex_bin;
  std::map<std::string, std::string> launch_env;  // secrets: never logged
  // Where the subscription delivers the broker's events for this session:
  // agent messages, and the notices of stored turn telemetry.
  EventSink detached_event_sink;
  std::function<void(const ThreadTelemetryUpdatedEvent&)> detached_telemetry_sink;
  AsyncMutex reopen_lock;
  AsyncMutex stream_task_lock;
  std::shared_ptr<DetachedStreamTask> stream_task;  // under stream_task_lock

 private:
  asio::any_io_executor executor_;
  SessionTransport transport_;
  app_state::WorkspaceEntry workspace_;
  std::string profile_id_;
  std::string session_key_;
  std::string runtime_fingerprint_;
  BroadcastChannel<boost::json::value> notifications_{kNotificationCapacity};
  std::shared_ptr<ThreadAccessSettingsCache> access_settings_ =
      std::make_shared<ThreadAccessSettingsCache>();
  std::mutex server_requests_mutex_;
  std::map<std::string, std::string> server_requests_;

  static constexpr std::size_t kNotificationCapacity = 256;
};

}  // namespace zazava::agent
