#pragma once
// Inside the workspace session broker: one hosted session (a `codex
// app-server` child of the broker, attached to it as to a desktop), its
// subscribers, and its launch, whose events go to the subscribers instead
// of to windows.

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "desktop/agent/broker/broker_subscriber.h"
#include "desktop/agent/broker/broker_telemetry.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/broker_protocol.h"

namespace zazava::agent {

class DetachedWorkspaceSession {
 public:
  DetachedWorkspaceSession(std::string session_key, SessionPtr session);

  const std::string& session_key() const { return session_key_; }
  const SessionPtr& session() const { return session_; }
  std::uint64_t created_at_ms() const { return created_at_ms_; }
  std::uint64_t last_activity_at_ms() const { return last_activity_at_ms_.load(); }
  void touch();

  // Later events only: nothing is replayed.
  void add_subscriber(std::shared_ptr<BrokerSubscriber> subscriber);
  // To the subscribers present now, in their order; gone ones are dropped,
  // and so is one whose queue is full (logged).
  void publish(const WorkspaceBrokerStreamEvent& event);
  std::size_t subscriber_count() const;

 private:
  std::string session_key_;
  SessionPtr session_;
  std::uint64_t created_at_ms_;
  std::atomic<std::uint64_t> last_activity_at_ms_;
  mutable std::mutex subscribers_mutex_;
  std::vector<std::shared_ptr<BrokerSubscriber>> subscribers_;
};

using DetachedSessionPtr = std::shared_ptr<DetachedWorkspaceSession>;

struct BrokerHostedLaunch {
  std::string session_key;
  app_state::WorkspaceEntry entry;
  std::string client_version;
  settings::ProviderProfile profile;
  std::string runtime_fingerprint;
  std::optional<std::string> default_codex_bin;
  std::map<std::string, std::string> launch_env;
};

// Launches the session with the broker's event channel as its sink and
// starts the task that feeds its events to the telemetry and the
// subscribers (persist_broker_turn_telemetry).
asio::awaitable<std::expected<DetachedSessionPtr, std::string>> spawn_broker_hosted_session(
    BrokerHostedLaunch launch, std::shared_ptr<BrokerTelemetryStore> telemetry);

// The child's process id (while the broker has not yet collected its exit)
// and whether it still runs.
struct BrokerChildStatus {
  std::optional<std::uint32_t> pid;
  bool alive = false;
};
asio::awaitable<BrokerChildStatus> broker_session_child_status(
    const DetachedWorkspaceSession& session);

}  // namespace zazava::agent
