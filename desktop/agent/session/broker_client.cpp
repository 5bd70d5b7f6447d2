#include "desktop/agent/session/broker_client.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/object.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/broker_line_io.h"

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

auto detached_log() {
  return log::logger("zazava_lib::app_server");
}

asio::awaitable<std::expected<tcp::socket, std::string>> connect_broker(std::uint16_t port) {
  tcp::socket socket(co_await asio::this_coro::executor);
  boost::system::error_code ec;
  co_await socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  co_return std::move(socket);
}

std::string failure_text(const WorkspaceBrokerResponse& response, std::string_view fallback) {
  return response.error ? *response.error : std::string(fallback);
}

constexpr std::chrono::milliseconds kOuterWaitGrace{250};

bool mentions_session_not_found(std::string_view error) {
  return text::to_ascii_lower(error).find("session not found") != std::string::npos;
}

// The reply rule: an exchange error as is, `ok` false as its error (or the
// operation's own text), `ok` true as the reply.
asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> checked_exchange(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request, std::string_view fallback,
    std::chrono::seconds limit = kBrokerExchangeTimeout) {
  auto reply = co_await send_broker_request(info, request, limit);
  if (!reply) co_return std::unexpected(reply.error());
  if (!reply->ok) co_return std::unexpected(failure_text(*reply, fallback));
  co_return reply;
}

asio::awaitable<void> run_detached_session_subscription(std::shared_ptr<WorkspaceSession> session,
                                                        BrokerInfo info, std::string broker_key,
                                                        std::shared_ptr<DetachedStreamTask> task) {
  auto connected = co_await connect_broker(info.port);
  if (!connected) co_return;
  auto socket = std::make_shared<tcp::socket>(std::move(*connected));
  if (!task->attach(socket)) co_return;
  const WorkspaceBrokerRequest subscribe = BrokerSubscribeRequest{info.token, broker_key};
  if (!(co_await write_json_record_line(*socket, subscribe))) co_return;
  const std::string& workspace_id = session->workspace_id();
  const std::string& profile_id = session->profile_id();
  const std::string event_session_key = workspace_id + "::" + profile_id;
  asio::streambuf buffer;
  while (true) {
    auto line = co_await read_json_line(*socket, buffer, kMaxBrokerReplyLineBytes);
    if (!line || !*line || !socket->is_open()) co_return;
    auto event = json::from_json<WorkspaceBrokerStreamEvent>(text::trim_white_space(**line));
    if (!event) co_return;
    if (auto* telemetry = std::get_if<BrokerTelemetryUpdated>(&*event)) {
      if (session->detached_telemetry_sink) session->detached_telemetry_sink(telemetry->payload);
      continue;
    }
    boost::json::value message = std::move(std::get<BrokerAppEvent>(*event).payload.message);
    session->access_settings()->cache_from_message(message);
    session->notifications().send(message);
    if (session->detached_event_sink) {
      session->detached_event_sink(
          AppServerEvent{workspace_id, profile_id, event_session_key, {}, {}, std::move(message)});
    }
  }
}

}  // namespace

void DetachedStreamTask::abort() {
  std::shared_ptr<tcp::socket> socket;
  {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    socket = std::move(socket_);
  }
  if (!socket) return;
  asio::post(strand_, [socket] {
    boost::system::error_code ec;
    socket->close(ec);
  });
}

bool DetachedStreamTask::attach(std::shared_ptr<tcp::socket> socket) {
  std::lock_guard lock(mutex_);
  if (aborted_) return false;
  socket_ = std::move(socket);
  return true;
}

std::expected<BrokerInfo, std::string> read_broker_info(const std::filesystem::path& app_data_dir) {
  auto text = read_file(app_data_dir / kBrokerInfoFileName);
  if (!text) return std::unexpected(text.error());
  return json::from_json<BrokerInfo>(*text);
}

asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> exchange_broker_message(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request) {
  auto socket = co_await connect_broker(info.port);
  if (!socket) co_return std::unexpected(socket.error());
  if (auto written = co_await write_json_record_line(*socket, request); !written) {
    co_return std::unexpected(written.error());
  }
  asio::streambuf buffer;
  auto line = co_await read_json_line(*socket, buffer, kMaxBrokerReplyLineBytes);
  if (!line) co_return std::unexpected(line.error());
  if (!*line) co_return std::unexpected(std::string("broker connection closed"));
  co_return json::from_json<WorkspaceBrokerResponse>(text::trim_white_space(**line));
}

asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> send_broker_request(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request, std::chrono::seconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto result =
      co_await (exchange_broker_message(info, request) || timer.async_wait(asio::use_awaitable));
  if (result.index() == 0) co_return std::get<0>(std::move(result));
  co_return std::unexpected(
      fmt::format("detached broker request timed out after {}s", limit.count()));
}

asio::awaitable<std::expected<WorkspaceBrokerResponse, std::string>> with_broker_timeout(
    const BrokerInfo& info, const WorkspaceBrokerRequest& request) {
  co_return co_await send_broker_request(info, request, kBrokerExchangeTimeout);
}

asio::awaitable<bool> ping_workspace_session_broker(const BrokerInfo& info) {
  const std::string challenge = new_broker_challenge();
  const WorkspaceBrokerRequest ping =
      BrokerPingRequest{broker_token_proof(info.token, kClientProofRole, challenge), challenge};
  auto reply = co_await with_broker_timeout(info, ping);
  if (!reply || !reply->ok || !reply->data) co_return false;
  const auto* data = reply->data->if_object();
  const auto* proof = data ? data->if_contains("proof") : nullptr;
  if (proof == nullptr || !proof->is_string()) co_return false;
  co_return constant_time_equals(proof->get_string(),
                                 broker_token_proof(info.token, kBrokerProofRole, challenge));
}

asio::awaitable<std::expected<std::vector<DetachedWorkspaceSessionSnapshot>, std::string>>
list_broker_sessions(const BrokerInfo& info) {
  const WorkspaceBrokerRequest request = BrokerListSessionsRequest{info.token};
  auto reply = co_await checked_exchange(info, request, "Detached workspace session list failed");
  if (!reply) co_return std::unexpected(reply.error());
  if (!reply->data) co_return std::vector<DetachedWorkspaceSessionSnapshot>{};
  co_return json::from_value<std::vector<DetachedWorkspaceSessionSnapshot>>(*reply->data);
}

asio::awaitable<std::expected<void, std::string>> shutdown_workspace_session_broker(
    const BrokerInfo& info) {
  const WorkspaceBrokerRequest request = BrokerShutdownRequest{info.token};
  auto reply =
      co_await checked_exchange(info, request, "Detached workspace session broker shutdown failed");
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<bool, std::string>> open_detached_session(
    const BrokerInfo& info, const std::string& session_key, const DetachedOpenParameters& open) {
  const WorkspaceBrokerRequest request = BrokerOpenRequest{info.token,
                                                           session_key,
                                                           open.entry,
                                                           open.default_codex_bin,
                                                           open.client_version,
                                                           open.profile,
                                                           open.runtime_fingerprint,
                                                           open.launch_env};
  auto reply = co_await checked_exchange(info, request, "Detached workspace session open failed");
  if (!reply) co_return std::unexpected(reply.error());
  if (!reply->data) {
    co_return std::unexpected(std::string("Detached workspace session open returned no data"));
  }
  auto result = json::from_value<BrokerOpenResult>(*reply->data);
  if (!result) co_return std::unexpected(result.error());
  co_return result->safe_paginated_thread_history_creation;
}

asio::awaitable<std::expected<void, std::string>> close_detached_session(
    const BrokerInfo& info, const std::string& session_key) {
  const WorkspaceBrokerRequest request = BrokerCloseRequest{info.token, session_key};
  auto reply = co_await checked_exchange(info, request, "Detached workspace session close failed");
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> reap_detached_workspace_orphans(
    const BrokerInfo& info, std::vector<std::string> keep_session_keys) {
  const WorkspaceBrokerRequest request =
      BrokerReapOrphansRequest{info.token, std::move(keep_session_keys)};
  auto reply =
      co_await checked_exchange(info, request, "Detached workspace session orphan reap failed");
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::expected<void, std::string>{};
}

asio::awaitable<ReplyOutcome> send_detached_session_request(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const boost::json::value& params, const std::optional<TurnStartRouteContext>& context) {
  const WorkspaceBrokerRequest request =
      BrokerForwardRequest{info.token, session_key, method, params, context};
  auto reply = co_await checked_exchange(info, request, "Detached workspace session request failed",
                                         request_timeout(method));
  if (!reply) co_return std::unexpected(reply.error());
  co_return reply->data ? std::move(*reply->data) : boost::json::value(nullptr);
}

asio::awaitable<ReplyOutcome> send_detached_request_with_timeout(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const boost::json::value& params, const std::optional<TurnStartRouteContext>& context) {
  const auto limit = request_timeout(method);
  // The exchange has the same limit of its own and is started after this
  // timer: a moment of grace lets its own time-out text be the one reported
  // when both run out.
  asio::steady_timer timer(co_await asio::this_coro::executor, limit + kOuterWaitGrace);
  auto result =
      co_await (send_detached_session_request(info, session_key, method, params, context) ||
                timer.async_wait(asio::use_awaitable));
  if (result.index() == 0) co_return std::get<0>(std::move(result));
  co_return std::unexpected(
      fmt::format("detached app-server request timed out after {}s: {}", limit.count(), method));
}

asio::awaitable<std::expected<void, std::string>> forward_broker_notification(
    const BrokerInfo& info, const std::string& session_key, const std::string& method,
    const std::optional<boost::json::value>& params) {
  const WorkspaceBrokerRequest request =
      BrokerNotificationRequest{info.token, session_key, method, params};
  auto reply =
      co_await checked_exchange(info, request, "Detached workspace session notification failed");
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> forward_broker_response(
    const BrokerInfo& info, const std::string& session_key, const boost::json::value& id,
    const boost::json::value& result, const std::optional<std::string>& thread_id) {
  const WorkspaceBrokerRequest request =
      BrokerResponseRequest{info.token, session_key, id, result, thread_id};
  auto reply =
      co_await checked_exchange(info, request, "Detached workspace session response failed");
  if (!reply) co_return std::unexpected(reply.error());
  co_return std::expected<void, std::string>{};
}

namespace {

// Runs `send` once, and once more after a reopen when the broker no longer
// knows the session.
template <class Result, class Send>
asio::awaitable<Result> with_one_reopen(std::shared_ptr<WorkspaceSession> session,
                                        std::string_view what, std::string_view method, Send send) {
  const std::string& key = session->profile_id();
  if (!session->broker_info) co_return std::unexpected(std::string("broker connection closed"));
  Result first = co_await send(*session->broker_info);
  if (first) co_return first;
  const std::string method_part =
      method.empty() ? std::string() : fmt::format(" method={}", method);
  if (!mentions_session_not_found(first.error())) {
    detached_log()->warn("[zazava detached][session] {} failed session_key={}{} error={}", what,
                         key, method_part, first.error());
    co_return first;
  }
  detached_log()->warn("[zazava detached][session] {} session missing session_key={}{} error={}",
                       what, key, method_part, first.error());
  if (auto reopened = co_await reopen_detached_session(session); !reopened) {
    co_return std::unexpected(reopened.error());
  }
  co_return co_await send(*session->broker_info);
}

}  // namespace

asio::awaitable<ReplyOutcome> send_detached_request(std::shared_ptr<WorkspaceSession> session,
                                                    std::string method, boost::json::value params,
                                                    std::optional<TurnStartRouteContext> context) {
  const std::string& key = session->profile_id();
  detached_log()->info("[zazava detached][session] request start session_key={} method={}", key,
                       method);
  auto reply = co_await with_one_reopen<ReplyOutcome>(
      session, "request", method, [&](const BrokerInfo& info) -> asio::awaitable<ReplyOutcome> {
        co_return co_await send_detached_request_with_timeout(info, key, method, params, context);
      });
  if (reply) {
    session->access_settings()->cache_from_message(*reply);
    detached_log()->info("[zazava detached][session] request ok session_key={} method={}", key,
                         method);
  }
  co_return reply;
}

asio::awaitable<std::expected<void, std::string>> send_detached_notification(
    std::shared_ptr<WorkspaceSession> session, std::string method,
    std::optional<boost::json::value> params) {
  const std::string& key = session->profile_id();
  detached_log()->info("[zazava detached][session] notification start session_key={} method={}",
                       key, method);
  co_return co_await with_one_reopen<std::expected<void, std::string>>(
      session, "notification", method,
      [&](const BrokerInfo& info) -> asio::awaitable<std::expected<void, std::string>> {
        co_return co_await forward_broker_notification(info, key, method, params);
      });
}

asio::awaitable<std::expected<void, std::string>> send_detached_response(
    std::shared_ptr<WorkspaceSession> session, boost::json::value id, boost::json::value result,
    std::optional<std::string> thread_id) {
  const std::string& key = session->profile_id();
  detached_log()->info("[zazava detached][session] response start session_key={}", key);
  co_return co_await with_one_reopen<std::expected<void, std::string>>(
      session, "response", {},
      [&](const BrokerInfo& info) -> asio::awaitable<std::expected<void, std::string>> {
        co_return co_await forward_broker_response(info, key, id, result, thread_id);
      });
}

asio::awaitable<std::expected<void, std::string>> close_detached_session(
    std::shared_ptr<WorkspaceSession> session) {
  {
    auto guard = co_await session->stream_task_lock.lock();
    if (auto task = std::exchange(session->stream_task, nullptr)) task->abort();
  }
  detached_log()->info(
      "[zazava lifecycle] closing detached workspace session session_key={} workspace_id={} "
      "profile_id={}",
      session->profile_id(), session->workspace_id(), session->profile_id());
  if (!session->broker_info) co_return std::expected<void, std::string>{};
  co_return co_await close_detached_session(*session->broker_info, session->profile_id());
}

asio::awaitable<bool> detached_session_listed(std::shared_ptr<WorkspaceSession> session) {
  if (!session->broker_info) co_return false;
  auto sessions = co_await list_broker_sessions(*session->broker_info);
  if (!sessions) co_return false;
  for (const auto& snapshot : *sessions) {
    if (snapshot.session_key == session->profile_id()) co_return true;
  }
  co_return false;
}

asio::awaitable<std::expected<void, std::string>> reopen_detached_session(
    std::shared_ptr<WorkspaceSession> session) {
  detached_log()->warn(
      "[zazava detached][session] reopen session_key={} workspace_id={} profile_id={}",
      session->profile_id(), session->workspace_id(), session->profile_id());
  auto guard = co_await session->reopen_lock.lock();
  if (!session->broker_info) co_return std::unexpected(std::string("broker connection closed"));
  const DetachedOpenParameters open{session->workspace(),           session->default_codex_bin,
                                    session->client_version,        session->profile,
                                    session->runtime_fingerprint(), session->launch_env};
  auto opened = co_await open_detached_session(*session->broker_info, session->profile_id(), open);
  if (!opened) co_return std::unexpected(opened.error());
  session->paginated_history.store(*opened);
  co_await start_detached_session_stream(session);
  co_return std::expected<void, std::string>{};
}

asio::awaitable<void> start_detached_session_stream(std::shared_ptr<WorkspaceSession> session) {
  {
    auto guard = co_await session->stream_task_lock.lock();
    if (auto old = std::exchange(session->stream_task, nullptr)) old->abort();
  }
  if (!session->broker_info) co_return;
  // The task and its connection live on a strand of their own, so that an
  // abort from any thread closes the connection safely.
  auto task = std::make_shared<DetachedStreamTask>(asio::make_strand(session->executor()));
  asio::co_spawn(task->strand(),
                 run_detached_session_subscription(session, *session->broker_info,
                                                   session->profile_id(), task),
                 asio::detached);
  auto guard = co_await session->stream_task_lock.lock();
  if (auto other = std::exchange(session->stream_task, task)) other->abort();
}

}  // namespace zazava::agent
