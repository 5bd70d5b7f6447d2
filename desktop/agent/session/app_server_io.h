#pragma once
// Everything that travels to an agent session: requests with their per-method
// time-outs, notifications, answers to server requests, and the end of a
// session (transport closed, session closed).

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/session/workspace_session.h"

namespace zazava::agent {

using SessionPtr = std::shared_ptr<WorkspaceSession>;

// 600 s for "thread/fork", 120 s for "thread/resume", 20 s for the rest.
std::chrono::seconds request_timeout(std::string_view method);

// How long a closed session's child gets to exit after its standard input
// ended before it is terminated.
inline constexpr std::chrono::seconds kGracefulExitTimeout{10};

// Sends one request and waits for the agent's whole reply object ({"id",
// "result"} or {"id", "error"}); an error text when the request itself fails.
asio::awaitable<ReplyOutcome> send_app_server_request(
    SessionPtr session, std::string method, boost::json::value params,
    std::optional<TurnStartRouteContext> turn_start_context = std::nullopt);

// send_app_server_request without a turn-start context.
asio::awaitable<ReplyOutcome> send_session_request(SessionPtr session, std::string method,
                                                   boost::json::value params);

// Writes one JSON message as one line to an attached child's stdin.
asio::awaitable<std::expected<void, std::string>> write_app_server_message(
    SessionPtr session, const boost::json::value& message);

asio::awaitable<std::expected<void, std::string>> send_app_server_notification(
    SessionPtr session, std::string method, std::optional<boost::json::value> params);

// Answers a server request of the agent. The id must be one that the session
// has pending (and, when `thread_id` is given, pending for that thread).
asio::awaitable<std::expected<void, std::string>> send_app_server_response(
    SessionPtr session, boost::json::value id, boost::json::value result,
    std::optional<std::string> thread_id = std::nullopt);

// Marks an attached transport closed, ends the child's stdin and fails every
// waiting request with `reason`.
asio::awaitable<void> handle_attached_transport_closed(SessionPtr session, std::string reason);

// Completes every waiting request of the session with `reason` as failure.
void fail_pending_requests(WorkspaceSession& session, const std::string& reason);

// Ends a session: for an attached one ends stdin, fails waiting requests and
// waits for the child (terminating it after kGracefulExitTimeout).
asio::awaitable<std::expected<void, std::string>> close_app_server_session(SessionPtr session);

// Whether an attached session's child still runs (false without a child).
asio::awaitable<bool> app_server_child_running(SessionPtr session);

// Liveness as the connection sees it: attached needs an open transport and a
// running child; detached asks the broker.
asio::awaitable<bool> workspace_session_alive(SessionPtr session);

}  // namespace zazava::agent
