#include "desktop/agent/session/app_server_io.h"

#include <fmt/format.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "common/log/log.h"
#include "desktop/agent/session/broker_client.h"

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;

constexpr std::string_view kTransportClosed = "codex app-server transport is closed";
constexpr std::string_view kShuttingDown = "codex app-server session is shutting down";

auto lifecycle_log() {
  return log::logger("zazava_lib::app_server");
}

std::string pid_text(const std::optional<pid_t>& pid) {
  return pid ? fmt::format("Some({})", *pid) : std::string("None");
}

std::string exit_text(const process::ExitStatus& status) {
  return status.exited() ? fmt::format("exit code: {}", status.code)
                         : fmt::format("signal: {}", status.signal);
}

// JSON text of a message in the agent's line form: compact, keys in
// ascending byte order, ended by one line feed.
void write_sorted(const boost::json::value& value, std::string& out) {
  if (value.is_object()) {
    const auto& object = value.get_object();
    std::vector<const boost::json::key_value_pair*> members;
    members.reserve(object.size());
    for (const auto& kv : object)
      members.push_back(&kv);
    std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
    out.push_back('{');
    bool first = true;
    for (const auto* kv : members) {
      if (!first) out.push_back(',');
      first = false;
      out += boost::json::serialize(boost::json::value(kv->key()));
      out.push_back(':');
      write_sorted(kv->value(), out);
    }
    out.push_back('}');
  } else if (value.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : value.get_array()) {
      if (!first) out.push_back(',');
      first = false;
      write_sorted(item, out);
    }
    out.push_back(']');
  } else {
    out += boost::json::serialize(value);
  }
}

std::expected<void, std::string> check_turn_start_context(
    std::string_view method, const std::optional<TurnStartRouteContext>& context) {
  if ((method == "turn/start") != context.has_value()) {
    return std::unexpected("turn/start requires an exact telemetry route context");
  }
  return {};
}

}  // namespace

std::chrono::seconds request_timeout(std::string_view method) {
  if (method == "thread/fork") return std::chrono::seconds(600);
  if (method == "thread/resume") return std::chrono::seconds(120);
  return std::chrono::seconds(20);
}

asio::awaitable<std::expected<void, std::string>> write_app_server_message(
    SessionPtr session, const boost::json::value& message) {
  if (!session->transport_open.load()) co_return std::unexpected(std::string(kTransportClosed));
  std::string line;
  write_sorted(message, line);
  line.push_back('\n');

  std::optional<std::string> failure;
  {
    auto guard = co_await session->stdin_lock.lock();
    if (!session->transport_open.load()) co_return std::unexpected(std::string(kTransportClosed));
    if (!session->stdin_pipe)
      co_return std::unexpected(std::string("workspace session stdin unavailable"));
    boost::system::error_code ec;
    co_await asio::async_write(*session->stdin_pipe, asio::buffer(line),
                               asio::redirect_error(asio::use_awaitable, ec));
    if (ec) failure = fmt::format("codex app-server stdin write failed: {}", ec.message());
  }
  if (failure) {
    co_await handle_attached_transport_closed(session, *failure);
    co_return std::unexpected(*failure);
  }
  if (!session->transport_open.load()) co_return std::unexpected(std::string(kTransportClosed));
  co_return std::expected<void, std::string>{};
}

asio::awaitable<ReplyOutcome> send_app_server_request(
    SessionPtr session, std::string method, boost::json::value params,
    std::optional<TurnStartRouteContext> context) {
  if (auto ok = check_turn_start_context(method, context); !ok) {
    co_return std::unexpected(ok.error());
  }
  if (!session->attached()) {
    co_return co_await send_detached_request(session, std::move(method), std::move(params),
                                             std::move(context));
  }

  const std::uint64_t id = session->next_request_id.fetch_add(1);
  OneShot<ReplyOutcome> slot(session->executor());
  {
    std::lock_guard lock(session->pending_mutex);
    session->pending_replies.insert_or_assign(id, slot.sender());
  }
  boost::json::object request;
  request["id"] = id;
  request["method"] = method;
  request["params"] = std::move(params);
  if (auto written = co_await write_app_server_message(session, request); !written) {
    bool answered_already = false;
    {
      std::lock_guard lock(session->pending_mutex);
      answered_already = session->pending_replies.erase(id) == 0;
    }
    // A close that raced the write has already told this request why it
    // ends ("shutting down"); that reason is the truer one.
    if (answered_already) {
      auto [ec, reply] = co_await slot.channel().async_receive(asio::as_tuple(asio::use_awaitable));
      if (!ec) co_return reply;
    }
    co_return std::unexpected(written.error());
  }

  const auto timeout = request_timeout(method);
  asio::steady_timer timer(session->executor(), timeout);
  auto outcome = co_await (slot.channel().async_receive(asio::as_tuple(asio::use_awaitable)) ||
                           timer.async_wait(asio::as_tuple(asio::use_awaitable)));
  if (outcome.index() == 0) {
    auto [ec, reply] = std::get<0>(std::move(outcome));
    if (ec) co_return std::unexpected(std::string("app-server response channel closed"));
    co_return reply;
  }
  {
    std::lock_guard lock(session->pending_mutex);
    session->pending_replies.erase(id);
  }
  co_return std::unexpected(
      fmt::format("app-server request timed out after {}s: {}", timeout.count(), method));
}

asio::awaitable<ReplyOutcome> send_session_request(SessionPtr session, std::string method,
                                                   boost::json::value params) {
  co_return co_await send_app_server_request(std::move(session), std::move(method),
                                             std::move(params), std::nullopt);
}

asio::awaitable<std::expected<void, std::string>> send_app_server_notification(
    SessionPtr session, std::string method, std::optional<boost::json::value> params) {
  if (!session->attached()) {
    co_return co_await send_detached_notification(session, std::move(method), std::move(params));
  }
  boost::json::object message;
  message["method"] = method;
  if (params) message["params"] = std::move(*params);
  co_return co_await write_app_server_message(session, message);
}

asio::awaitable<std::expected<void, std::string>> send_app_server_response(
    SessionPtr session, boost::json::value id, boost::json::value result,
    std::optional<std::string> thread_id) {
  if (!session->attached()) {
    // The broker's own session knows which requests are pending, and for
    // which thread.
    co_return co_await send_detached_response(session, std::move(id), std::move(result),
                                              std::move(thread_id));
  }
  if (auto taken = session->take_server_request(id, thread_id); !taken) {
    co_return std::unexpected(taken.error());
  }
  boost::json::object message;
  message["id"] = std::move(id);
  message["result"] = std::move(result);
  co_return co_await write_app_server_message(session, message);
}

void fail_pending_requests(WorkspaceSession& session, const std::string& reason) {
  std::map<std::uint64_t, OneShot<ReplyOutcome>::Sender> taken;
  {
    std::lock_guard lock(session.pending_mutex);
    taken.swap(session.pending_replies);
  }
  for (auto& [id, sender] : taken)
    sender.send(std::unexpected(reason));
}

asio::awaitable<void> handle_attached_transport_closed(SessionPtr session, std::string reason) {
  if (!session->attached()) co_return;
  if (session->transport_open.exchange(false)) {
    lifecycle_log()->warn(
        "[zazava app-server] attached transport closed workspace_id={} profile_id={} reason={}",
        session->workspace_id(), session->profile_id(), reason);
  }
  {
    auto guard = co_await session->stdin_lock.lock();
    session->stdin_pipe.reset();
  }
  fail_pending_requests(*session, reason);
}

asio::awaitable<std::expected<void, std::string>> close_app_server_session(SessionPtr session) {
  if (!session->attached()) co_return co_await close_detached_session(session);
  session->transport_open.store(false);
  // Waiters learn of the close before stdin ends: the agent exits at once
  // then, and its reader would otherwise fail them as a lost transport.
  fail_pending_requests(*session, std::string(kShuttingDown));
  {
    auto guard = co_await session->stdin_lock.lock();
    session->stdin_pipe.reset();
  }

  auto guard = co_await session->child_lock.lock();
  if (!session->child) co_return std::expected<void, std::string>{};
  auto& child = *session->child;
  std::optional<pid_t> pid;
  if (child.pid() > 0) pid = child.pid();
  lifecycle_log()->info(
      "[zazava lifecycle] closing codex app-server stdin and waiting for graceful exit pid={} "
      "workspace_id={} profile_id={}",
      pid_text(pid), session->workspace_id(), session->profile_id());
  // The agent exits once its stdin ends; one that does not is terminated
  // after a grace period instead of holding the close (and the child lock)
  // for ever.
  asio::steady_timer timer(session->executor());
  const auto deadline = std::chrono::steady_clock::now() + kGracefulExitTimeout;
  std::optional<process::ExitStatus> status = child.try_wait();
  while (!status && std::chrono::steady_clock::now() < deadline) {
    timer.expires_after(std::chrono::milliseconds(20));
    co_await timer.async_wait(asio::use_awaitable);
    status = child.try_wait();
  }
  if (!status) {
    lifecycle_log()->warn(
        "[zazava lifecycle] codex app-server did not exit after stdin closed pid={} "
        "workspace_id={} "
        "profile_id={}; terminating",
        pid_text(pid), session->workspace_id(), session->profile_id());
    status = co_await child.terminate(std::chrono::seconds(2));
  }
  lifecycle_log()->info(
      "[zazava lifecycle] codex app-server exited pid={} status={} workspace_id={} profile_id={}",
      pid_text(pid), exit_text(*status), session->workspace_id(), session->profile_id());
  session->child.reset();
  co_return std::expected<void, std::string>{};
}

asio::awaitable<bool> app_server_child_running(SessionPtr session) {
  auto guard = co_await session->child_lock.lock();
  if (!session->child) co_return false;
  co_return !session->child->try_wait().has_value();
}

asio::awaitable<bool> workspace_session_alive(SessionPtr session) {
  if (!session->attached()) co_return co_await detached_session_listed(session);
  if (!session->transport_open.load()) co_return false;
  co_return co_await app_server_child_running(session);
}

}  // namespace zazava::agent
