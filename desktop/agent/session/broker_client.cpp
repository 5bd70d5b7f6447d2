#include "desktop/agent/session/broker_client.h"

#include <fmt/format.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "desktop/agent/session/app_server_io.h"

namespace zazava::agent {
namespace {

using namespace boost::asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

// Bound on one answer line of the broker (a reply carries one agent reply).
constexpr std::size_t kMaxBrokerLineBytes = 256 * 1024 * 1024;

auto detached_log() {
  return log::logger("zazava_lib::app_server");
}

asio::awaitable<std::expected<tcp::socket, std::string>> connect_broker(std::uint16_t port) {
  auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  boost::system::error_code ec;
  co_await socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  co_return std::move(socket);
}

asio::awaitable<std::expected<void, std::string>> write_json_line(tcp::socket& socket,
                                                                  const boost::json::value& value) {
  std::string line = boost::json::serialize(value);
  line.push_back('\n');
  boost::system::error_code ec;
  co_await asio::async_write(socket, asio::buffer(line),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return std::unexpected(ec.message());
  co_return std::expected<void, std::string>{};
}

// One line, or nothing at a clean end of the connection.
asio::awaitable<std::expected<std::optional<std::string>, std::string>> read_json_line(
    tcp::socket& socket, asio::streambuf& buffer) {
  boost::system::error_code ec;
  std::size_t n = co_await asio::async_read_until(socket, buffer, '\n',
                                                  asio::redirect_error(asio::use_awaitable, ec));
  if (ec == asio::error::eof && buffer.size() == 0) co_return std::optional<std::string>();
  if (ec && ec != asio::error::eof) co_return std::unexpected(ec.message());
  if (n == 0) n = buffer.size();
  std::string line(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + n);
  buffer.consume(n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  co_return std::optional<std::string>(std::move(line));
}

std::expected<BrokerResponse, std::string> decode_response(std::string_view line) {
  auto parsed = json::parse(line);
  if (!parsed) return std::unexpected(parsed.error());
  const auto* object = parsed->if_object();
  if (object == nullptr) return std::unexpected(std::string("broker reply is not an object"));
  BrokerResponse response;
  const auto* ok = object->if_contains("ok");
  if (ok == nullptr || !ok->is_bool()) return std::unexpected(std::string("missing field `ok`"));
  response.ok = ok->get_bool();
  if (const auto* data = object->if_contains("data"); data && !data->is_null())
    response.data = *data;
  if (const auto* error = object->if_contains("error"); error && error->is_string()) {
    response.error = std::string(error->get_string());
  }
  return response;
}

asio::awaitable<std::expected<BrokerResponse, std::string>> exchange_once(
    std::uint16_t port, const boost::json::value& request) {
  auto socket = co_await connect_broker(port);
  if (!socket) co_return std::unexpected(socket.error());
  if (auto written = co_await write_json_line(*socket, request); !written) {
    co_return std::unexpected(written.error());
  }
  asio::streambuf buffer(kMaxBrokerLineBytes);
  auto line = co_await read_json_line(*socket, buffer);
  if (!line) co_return std::unexpected(line.error());
  if (!*line) co_return std::unexpected(std::string("broker connection closed"));
  co_return decode_response(**line);
}

std::string failure_text(const BrokerResponse& response, std::string_view fallback) {
  return response.error ? *response.error : std::string(fallback);
}

bool mentions_session_not_found(std::string_view error) {
  return text::to_ascii_lower(error).find("session not found") != std::string::npos;
}

boost::json::object base_request(std::string_view kind, const BrokerInfo& info,
                                 std::string_view session_key) {
  boost::json::object request;
  request["kind"] = kind;
  request["token"] = info.token;
  if (!session_key.empty()) request["session_key"] = session_key;
  return request;
}

// Delivers a notification or response, with one reopen and one retry when
// the broker no longer knows the session.
template <class BuildRequest>
asio::awaitable<std::expected<void, std::string>> deliver_detached(
    std::shared_ptr<WorkspaceSession> session, std::string_view what, std::string_view method,
    std::string_view fallback, BuildRequest build) {
  auto attempt = [&]() -> asio::awaitable<std::expected<void, std::string>> {
    auto answer =
        co_await broker_exchange(session->broker_info->port, build(), kBrokerExchangeTimeout);
    if (!answer) co_return std::unexpected(answer.error());
    if (!answer->ok) co_return std::unexpected(failure_text(*answer, fallback));
    co_return std::expected<void, std::string>{};
  };
  auto first = co_await attempt();
  if (first) co_return first;
  const std::string method_part =
      method.empty() ? std::string() : fmt::format(" method={}", method);
  if (!mentions_session_not_found(first.error())) {
    detached_log()->warn("[zazava detached][session] {} failed session_key={}{} error={}", what,
                         session->profile_id(), method_part, first.error());
    co_return first;
  }
  detached_log()->warn("[zazava detached][session] {} session missing session_key={}{} error={}",
                       what, session->profile_id(), method_part, first.error());
  if (auto reopened = co_await reopen_detached_session(session); !reopened) {
    co_return std::unexpected(reopened.error());
  }
  co_return co_await attempt();
}

asio::awaitable<ReplyOutcome> await_detached_request(
    const BrokerInfo& info, const std::string& broker_key, const std::string& method,
    const boost::json::value& params, const std::optional<TurnStartRouteContext>& context) {
  auto request = base_request("request", info, broker_key);
  request["method"] = method;
  request["params"] = params;
  request["turn_start_context"] = context ? json::to_value(*context) : boost::json::value(nullptr);
  const auto limit = request_timeout(method);
  auto answer = co_await broker_exchange(info.port, request, limit);
  if (!answer) co_return std::unexpected(answer.error());
  if (!answer->ok)
    co_return std::unexpected(failure_text(*answer, "Detached workspace session request failed"));
  co_return answer->data ? std::move(*answer->data) : boost::json::value(nullptr);
}

asio::awaitable<void> run_detached_session_subscription(std::shared_ptr<WorkspaceSession> session,
                                                        BrokerInfo info, std::string broker_key,
                                                        std::shared_ptr<DetachedStreamTask> task) {
  auto connected = co_await connect_broker(info.port);
  if (!connected) {
    detached_log()->warn("[zazava detached][stream] connect failed session_key={} error={}",
                         broker_key, connected.error());
    co_return;
  }
  auto socket = std::make_shared<tcp::socket>(std::move(*connected));
  if (!task->attach(socket)) co_return;
  if (!(co_await write_json_line(*socket, base_request("subscribe", info, broker_key)))) co_return;
  asio::streambuf buffer(kMaxBrokerLineBytes);
  while (true) {
    auto line = co_await read_json_line(*socket, buffer);
    if (!line || !*line) co_return;
    if (!socket->is_open()) co_return;
    auto parsed = json::parse(**line);
    if (!parsed || !parsed->is_object()) continue;
    const auto& object = parsed->get_object();
    const auto* kind = object.if_contains("kind");
    const auto* payload = object.if_contains("payload");
    if (kind == nullptr || payload == nullptr || !kind->is_string()) continue;
    if (kind->get_string() != "appEvent") continue;  // telemetry: the broker issue's stream
    auto event = json::from_value<AppServerEvent>(*payload);
    if (!event) continue;
    session->access_settings()->cache_from_message(event->message);
    if (session->detached_event_sink) session->detached_event_sink(std::move(*event));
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

asio::awaitable<std::expected<BrokerResponse, std::string>> broker_exchange(
    std::uint16_t port, const boost::json::value& request, std::chrono::seconds limit) {
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto result = co_await (exchange_once(port, request) || timer.async_wait(asio::use_awaitable));
  if (result.index() == 0) co_return std::get<0>(std::move(result));
  co_return std::unexpected(
      fmt::format("detached broker request timed out after {}s", limit.count()));
}

std::expected<BrokerInfo, std::string> read_broker_info(const std::filesystem::path& app_data_dir) {
  auto text = read_file(app_data_dir / kBrokerInfoFileName);
  if (!text) return std::unexpected(text.error());
  return json::from_json<BrokerInfo>(*text);
}

asio::awaitable<bool> ping_workspace_session_broker(const BrokerInfo& info) {
  auto answer =
      co_await broker_exchange(info.port, base_request("ping", info, {}), kBrokerExchangeTimeout);
  co_return answer && answer->ok;
}

asio::awaitable<std::expected<void, std::string>> shutdown_workspace_session_broker(
    const BrokerInfo& info) {
  auto answer = co_await broker_exchange(info.port, base_request("shutdown", info, {}),
                                         kBrokerExchangeTimeout);
  if (!answer) co_return std::unexpected(answer.error());
  if (!answer->ok) {
    co_return std::unexpected(
        failure_text(*answer, "Detached workspace session broker shutdown failed"));
  }
  co_return std::expected<void, std::string>();
}

asio::awaitable<std::expected<std::vector<DetachedWorkspaceSessionSnapshot>, std::string>>
list_broker_sessions(const BrokerInfo& info) {
  auto answer = co_await broker_exchange(info.port, base_request("listSessions", info, {}),
                                         kBrokerExchangeTimeout);
  if (!answer) co_return std::unexpected(answer.error());
  if (!answer->ok)
    co_return std::unexpected(failure_text(*answer, "Detached workspace session list failed"));
  if (!answer->data) co_return std::vector<DetachedWorkspaceSessionSnapshot>{};
  co_return json::from_value<std::vector<DetachedWorkspaceSessionSnapshot>>(*answer->data);
}

asio::awaitable<std::expected<bool, std::string>> open_broker_session(
    const BrokerInfo& info, const std::string& session_key, const app_state::WorkspaceEntry& entry,
    const std::optional<std::string>& default_codex_bin, const std::string& client_version,
    const settings::ProviderProfile& profile, const std::string& runtime_fingerprint,
    const std::map<std::string, std::string>& launch_env) {
  auto request = base_request("open", info, session_key);
  request["entry"] = json::to_value(entry);
  request["default_codex_bin"] =
      default_codex_bin ? boost::json::value(*default_codex_bin) : boost::json::value(nullptr);
  request["client_version"] = client_version;
  request["profile"] = json::to_value(profile);
  request["runtime_fingerprint"] = runtime_fingerprint;
  // The supplier's token for the broker's agent; over the token-checked
  // loopback connection, never on a command line.
  if (!launch_env.empty()) {
    boost::json::object env;
    for (const auto& [name, value] : launch_env)
      env[name] = value;
    request["launch_env"] = std::move(env);
  }
  auto answer = co_await broker_exchange(info.port, request, kBrokerExchangeTimeout);
  if (!answer) co_return std::unexpected(answer.error());
  if (!answer->ok)
    co_return std::unexpected(failure_text(*answer, "Detached workspace session open failed"));
  if (!answer->data)
    co_return std::unexpected(std::string("Detached workspace session open returned no data"));
  const auto* flag =
      answer->data->is_object()
          ? answer->data->get_object().if_contains("safePaginatedThreadHistoryCreation")
          : nullptr;
  co_return flag != nullptr && flag->is_bool() && flag->get_bool();
}

asio::awaitable<ReplyOutcome> send_detached_request(std::shared_ptr<WorkspaceSession> session,
                                                    std::string method, boost::json::value params,
                                                    std::optional<TurnStartRouteContext> context) {
  const std::string& key = session->profile_id();
  detached_log()->info("[zazava detached][session] request start session_key={} method={}", key,
                       method);
  if (!session->broker_info) co_return std::unexpected(std::string("broker connection closed"));
  auto reply = co_await await_detached_request(*session->broker_info, key, method, params, context);
  if (reply) {
    session->access_settings()->cache_from_message(*reply);
    detached_log()->info("[zazava detached][session] request ok session_key={} method={}", key,
                         method);
    co_return reply;
  }
  if (!mentions_session_not_found(reply.error())) {
    detached_log()->warn(
        "[zazava detached][session] request failed session_key={} method={} error={}", key, method,
        reply.error());
    co_return reply;
  }
  detached_log()->warn(
      "[zazava detached][session] request session missing session_key={} method={} error={}", key,
      method, reply.error());
  if (auto reopened = co_await reopen_detached_session(session); !reopened) {
    co_return std::unexpected(reopened.error());
  }
  reply = co_await await_detached_request(*session->broker_info, key, method, params, context);
  if (reply) session->access_settings()->cache_from_message(*reply);
  co_return reply;
}

asio::awaitable<std::expected<void, std::string>> send_detached_notification(
    std::shared_ptr<WorkspaceSession> session, std::string method,
    std::optional<boost::json::value> params) {
  detached_log()->info("[zazava detached][session] notification start session_key={} method={}",
                       session->profile_id(), method);
  co_return co_await deliver_detached(
      session, "notification", method, "Detached workspace session notification failed", [&] {
        auto request = base_request("notification", *session->broker_info, session->profile_id());
        request["method"] = method;
        request["params"] = params ? *params : boost::json::value(nullptr);
        return boost::json::value(std::move(request));
      });
}

asio::awaitable<std::expected<void, std::string>> send_detached_response(
    std::shared_ptr<WorkspaceSession> session, boost::json::value id, boost::json::value result) {
  detached_log()->info("[zazava detached][session] response start session_key={}",
                       session->profile_id());
  co_return co_await deliver_detached(
      session, "response", {}, "Detached workspace session response failed", [&] {
        auto request = base_request("response", *session->broker_info, session->profile_id());
        request["id"] = id;
        request["result"] = result;
        return boost::json::value(std::move(request));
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
  auto answer = co_await broker_exchange(
      session->broker_info->port,
      base_request("close", *session->broker_info, session->profile_id()), kBrokerExchangeTimeout);
  if (!answer) co_return std::unexpected(answer.error());
  if (!answer->ok)
    co_return std::unexpected(failure_text(*answer, "Detached workspace session close failed"));
  co_return std::expected<void, std::string>{};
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
  auto opened = co_await open_broker_session(*session->broker_info, session->profile_id(),
                                             session->workspace(), session->default_codex_bin,
                                             session->client_version, session->profile,
                                             session->runtime_fingerprint(), session->launch_env);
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
