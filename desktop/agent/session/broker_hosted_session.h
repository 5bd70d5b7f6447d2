#pragma once
// Inside the workspace session broker: the launch of one hosted agent
// session whose events go to the broker's subscribers instead of to windows.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/app_server_io.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

// A subscribed client connection: takes one WorkspaceBrokerStreamEvent
// ({"kind", "payload"}); false once the connection is gone.
using BrokerSubscriber = std::function<bool(const boost::json::value& stream_event)>;

// The broker's turn telemetry: fed every event; returns the telemetry of a
// turn it finished and stored (published as "telemetryUpdated").
using BrokerTurnTelemetry = std::function<std::optional<boost::json::value>(const AppServerEvent&)>;

// The broker's record of one hosted session.
class BrokerSessionEntry {
 public:
  BrokerSessionEntry(std::string session_key, SessionPtr session);

  const std::string& session_key() const { return session_key_; }
  const SessionPtr& session() const { return session_; }
  std::uint64_t created_at_ms() const { return created_at_ms_; }
  std::uint64_t last_activity_at_ms() const { return last_activity_at_ms_.load(); }
  void touch();

  // Later events only: nothing is replayed.
  void add_subscriber(BrokerSubscriber subscriber);
  // To the subscribers present now; gone ones are dropped.
  void publish(const boost::json::value& stream_event);

 private:
  std::string session_key_;
  SessionPtr session_;
  std::uint64_t created_at_ms_;
  std::atomic<std::uint64_t> last_activity_at_ms_;
  std::mutex subscribers_mutex_;
  std::vector<BrokerSubscriber> subscribers_;
};

struct BrokerHostedLaunch {
  std::string session_key;  // the broker session key ("detached::...")
  app_state::WorkspaceEntry entry;
  std::string client_version;
  settings::ProviderProfile profile;
  std::string runtime_fingerprint;
  std::optional<std::string> default_codex_bin;
  std::map<std::string, std::string> launch_env;
};

// Launches the session (the direct launch with the broker's event channel as
// sink) and starts the forwarder of its events to the subscribers.
asio::awaitable<std::expected<std::shared_ptr<BrokerSessionEntry>, std::string>>
spawn_broker_hosted_session(BrokerHostedLaunch launch, BrokerTurnTelemetry telemetry);

}  // namespace zazava::agent
