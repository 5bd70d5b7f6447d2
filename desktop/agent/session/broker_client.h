#pragma once
// The desktop side of detached sessions: their traffic to the workspace
// session broker over loopback TCP (one JSON line each way per exchange),
// the reopen of a session the broker lost, and the session's subscription.

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/workspace_session.h"

namespace zazava::agent {

inline constexpr std::chrono::seconds kBrokerExchangeTimeout{20};
inline constexpr std::uint32_t kBrokerProtocolVersion = 5;
inline constexpr std::string_view kBrokerInfoFileName = "workspace-session-broker.json";

struct BrokerResponse {
  bool ok = false;
  std::optional<boost::json::value> data;
  std::optional<std::string> error;
};

// One broker session as "listSessions" reports it.
struct DetachedWorkspaceSessionSnapshot {
  std::string session_key;
  std::string workspace_id;
  std::string workspace_name;
  std::string workspace_path;
  std::string profile_id;
  std::optional<std::uint32_t> child_pid;
  bool child_alive = false;
  std::optional<std::uint64_t> created_at_ms;
  std::optional<std::uint64_t> last_activity_at_ms;
};

// The handle of a subscription task: abort() ends it at its next wait (the
// task's connection is closed on the task's own strand).
class DetachedStreamTask {
 public:
  explicit DetachedStreamTask(asio::any_io_executor strand) : strand_(std::move(strand)) {}
  void abort();
  // Called by the task: the connection to close on abort; false when the
  // task was aborted before it connected.
  bool attach(std::shared_ptr<asio::ip::tcp::socket> socket);
  const asio::any_io_executor& strand() const { return strand_; }

 private:
  asio::any_io_executor strand_;
  std::mutex mutex_;
  bool aborted_ = false;
  std::shared_ptr<asio::ip::tcp::socket> socket_;
};

// One exchange on a new connection to 127.0.0.1:port, bounded by `limit`.
asio::awaitable<std::expected<BrokerResponse, std::string>> broker_exchange(
    std::uint16_t port, const boost::json::value& request, std::chrono::seconds limit);

// Reads and parses the broker's info file in `app_data_dir`.
std::expected<BrokerInfo, std::string> read_broker_info(const std::filesystem::path& app_data_dir);

asio::awaitable<bool> ping_workspace_session_broker(const BrokerInfo& info);

// Asks the broker to shut down (it does not wait for the process to end):
// the transport error, the broker's own text, or "Detached workspace session
// broker shutdown failed".
asio::awaitable<std::expected<void, std::string>> shutdown_workspace_session_broker(
    const BrokerInfo& info);

asio::awaitable<std::expected<std::vector<DetachedWorkspaceSessionSnapshot>, std::string>>
list_broker_sessions(const BrokerInfo& info);

// "open": the broker's answer's safePaginatedThreadHistoryCreation.
asio::awaitable<std::expected<bool, std::string>> open_broker_session(
    const BrokerInfo& info, const std::string& session_key, const app_state::WorkspaceEntry& entry,
    const std::optional<std::string>& default_codex_bin, const std::string& client_version,
    const settings::ProviderProfile& profile, const std::string& runtime_fingerprint,
    const std::map<std::string, std::string>& launch_env);

// The detached transports of the session operations (app_server_io.h).
asio::awaitable<ReplyOutcome> send_detached_request(std::shared_ptr<WorkspaceSession> session,
                                                    std::string method, boost::json::value params,
                                                    std::optional<TurnStartRouteContext> context);
asio::awaitable<std::expected<void, std::string>> send_detached_notification(
    std::shared_ptr<WorkspaceSession> session, std::string method,
    std::optional<boost::json::value> params);
asio::awaitable<std::expected<void, std::string>> send_detached_response(
    std::shared_ptr<WorkspaceSession> session, boost::json::value id, boost::json::value result);
asio::awaitable<std::expected<void, std::string>> close_detached_session(
    std::shared_ptr<WorkspaceSession> session);
asio::awaitable<bool> detached_session_listed(std::shared_ptr<WorkspaceSession> session);

// Registers the session with the broker again, then restarts its stream.
asio::awaitable<std::expected<void, std::string>> reopen_detached_session(
    std::shared_ptr<WorkspaceSession> session);

// Starts (or restarts) the task that follows the session's broker events and
// hands each agent message to the session's `detached_event_sink` (after
// the access-settings cache).
asio::awaitable<void> start_detached_session_stream(std::shared_ptr<WorkspaceSession> session);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::DetachedWorkspaceSessionSnapshot> {
  using R = zazava::agent::DetachedWorkspaceSessionSnapshot;
  static constexpr std::string_view name = "DetachedWorkspaceSessionSnapshot";
  static constexpr auto fields = std::tuple{field("sessionKey", &R::session_key).required(),
                                            field("workspaceId", &R::workspace_id).required(),
                                            field("workspaceName", &R::workspace_name).required(),
                                            field("workspacePath", &R::workspace_path).required(),
                                            field("profileId", &R::profile_id).required(),
                                            field("childPid", &R::child_pid),
                                            field("childAlive", &R::child_alive).required(),
                                            field("createdAtMs", &R::created_at_ms),
                                            field("lastActivityAtMs", &R::last_activity_at_ms)};
};
