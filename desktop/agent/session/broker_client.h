#pragma once
// The desktop side of the workspace session broker: finding it through its
// info file, one exchange per short-lived loopback connection (one request
// line, one reply line, under a time limit), the operations that probe and
// manage it, the forwarding of a detached session's traffic with its reopen
// when the broker lost the session, and the session's subscription.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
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
#include "desktop/agent/session/broker_protocol.h"
#include "desktop/agent/session/workspace_session.h"

namespace zazava::agent {

inline constexpr std::chrono::seconds kBrokerExchangeTimeout{20};
// Bound of one line the desktop reads from the broker (one agent message).
inline constexpr std::size_t kMaxBrokerReplyLineBytes = 256 * 1024 * 1024;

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

// Reads and parses `workspace-session-broker.json` in `app_data_dir`.
std::expected<BrokerInfo, std::string> read_broker_info(const std::filesystem::path& app_data_dir);

// One exchange on a new connection to 127.0.0.1:port, without a limit.
asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> exchange_broker_message(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request);
// The same, given up after `limit` ("detached broker request timed out after {}s").
asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> send_broker_request(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request, std::chrono::seconds limit);
asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> with_broker_timeout(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request);

// True only when the broker answers and proves that it holds the info's
// token (a challenged ping: the token itself never goes on the wire).
asio::awaitable<bool> ping_workspace_session_broker(const BrokerInfo& info);

// Asks the broker to shut down (it does not wait for the process to end):
// the transport error, the broker's own text, or "Detached workspace session
// broker shutdown failed".
asio::awaitable<std::expected<void, std::string>> shutdown_workspace_session_broker(
    const BrokerInfo& info);

asio::awaitable<std::expected<std::vector<DetachedWorkspaceSessionSnapshot>, std::string>>
list_broker_sessions(const BrokerInfo& info);

struct DetachedOpenParameters {
  app_state::WorkspaceEntry entry;
  std::optional<std::string> default_codex_bin;
  std::string client_version;
  settings::ProviderProfile profile;
  std::string runtime_fingerprint;
  std::map<std::string, std::string> launch_env;  // secrets: never logged
};

// "open": the broker's safePaginatedThreadHistoryCreation.
asio::awaitable<std::expected<bool, std::string>> open_detached_session(
    const BrokerInfo& info, const std::string& session_key, const DetachedOpenParameters& open);
asio::awaitable<std::expected<void, std::string>> close_detached_session(
    const BrokerInfo& info, const std::string& session_key);
asio::awaitable<std::expected<void, std::string>> reap_detached_workspace_orphans(
    const BrokerInfo& info, std::vector<std::string> keep_session_keys);

// A detached session's traffic, the broker's error texts passed on unchanged.
asio::awaitable<ReplyOutcome> send_detached_session_request(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const boost::json::value& params, const std::optional<TurnStartRouteContext>& context);
// The same under the method's time-out ("detached app-server request timed
// out after {}s: {method}").
asio::awaitable<ReplyOutcome> send_detached_request_with_timeout(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const boost::json::value& params, const std::optional<TurnStartRouteContext>& context);
asio::awaitable<std::expected<void, std::string>> forward_broker_notification(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const std::optional<boost::json::value>& params);
asio::awaitable<std::expected<void, std::string>> forward_broker_response(
    const BrokerInfo& info, const std::string& session_key, const boost::json::value& id,
    const boost::json::value& result, const std::optional<std::string>& thread_id = std::nullopt);

// The detached transports of the session operations (app_server_io.h); a
// request, notification or response the broker answers "session not found"
// reopens the session once and is sent once more.
asio::awaitable<ReplyOutcome> send_detached_request(std::shared_ptr<WorkspaceSession> session,
                                                    std::string method, boost::json::value params,
                                                    std::optional<TurnStartRouteContext> context);
asio::awaitable<std::expected<void, std::string>> send_detached_notification(
    std::shared_ptr<WorkspaceSession> session, std::string method,
    std::optional<boost::json::value> params);
asio::awaitable<std::expected<void, std::string>> send_detached_response(
    std::shared_ptr<WorkspaceSession> session, boost::json::value id, boost::json::value result,
    std::optional<std::string> thread_id);
// Stops the subscription, then asks the broker to close the session.
asio::awaitable<std::expected<void, std::string>> close_detached_session(
    std::shared_ptr<WorkspaceSession> session);
// True when the broker lists the session's key.
asio::awaitable<bool> detached_session_listed(std::shared_ptr<WorkspaceSession> session);

// Registers the session with the broker again, then restarts its stream.
asio::awaitable<std::expected<void, std::string>> reopen_detached_session(
    std::shared_ptr<WorkspaceSession> session);

// Starts (or restarts) the task that follows the session's broker events:
// agent messages go to the access-settings cache, the session's
// notification channel and its `detached_event_sink`; telemetry notices to
// its `detached_telemetry_sink`. The task ends silently with its connection
// or at the first line that is no stream event.
asio::awaitable<void> start_detached_session_stream(std::shared_ptr<WorkspaceSession> session);

}  // namespace zazava::agent
