#include "desktop/agent/broker/broker_requests.h"

#include <set>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/object.hpp>

#include "common/log/log.h"
#include "common/util/blocking_call.h"
#include "desktop/agent/broker/broker_launch_checks.h"
#include "desktop/agent/session/broker_line_io.h"
#include "desktop/agent/telemetry/turn_start_exchange.h"

namespace zazava::agent {
namespace {

using tcp = asio::ip::tcp;
using Outcome = std::expected<void, std::string>;

constexpr std::string_view kTurnStartMethod = "turn/start";
// Stream-event lines written at once to a subscriber that fell behind.
constexpr std::size_t kSubscriberWriteBatch = 256;

auto broker_log() {
  return log::logger("zazava_lib::app_server_detached");
}

asio::awaitable<Outcome> reply(tcp::socket& socket, const WorkspaceBrokerResponse& response) {
  co_return co_await write_json_record_line(socket, response);
}

bool token_accepted(const WorkspaceBrokerRequest& request, const std::string& own_token) {
  if (const auto* ping = std::get_if<BrokerPingRequest>(&request); ping && ping->challenge) {
    return constant_time_equals(ping->token,
                                broker_token_proof(own_token, kClientProofRole, *ping->challenge));
  }
  return constant_time_equals(broker_request_token(request), own_token);
}

asio::awaitable<DetachedSessionPtr> find_session(WorkspaceBrokerState& state,
                                                 const std::string& key) {
  auto guard = co_await state.table_lock.lock();
  auto found = state.sessions.find(key);
  co_return found == state.sessions.end() ? nullptr : found->second;
}

asio::awaitable<Outcome> session_not_found(tcp::socket& socket) {
  co_return co_await reply(socket, WorkspaceBrokerResponse::failure("session not found"));
}

// Closes sessions already out of the table, one after another.
asio::awaitable<void> close_sessions(std::vector<DetachedSessionPtr> sessions) {
  for (auto& hosted : sessions) {
    if (auto closed = co_await close_app_server_session(hosted->session()); !closed) {
      broker_log()->warn("[zazava detached][broker] close failed session_key={} error={}",
                         hosted->session_key(), closed.error());
    }
  }
}

asio::awaitable<Outcome> handle_ping(const BrokerPingRequest& ping, WorkspaceBrokerState& state,
                                     tcp::socket& socket) {
  boost::json::object data{{"pong", true}};
  if (ping.challenge) {
    data["proof"] = broker_token_proof(state.options.token, kBrokerProofRole, *ping.challenge);
  }
  co_return co_await reply(socket, WorkspaceBrokerResponse::success(std::move(data)));
}

asio::awaitable<Outcome> handle_open(BrokerOpenRequest open, WorkspaceBrokerState& state,
                                     tcp::socket& socket) {
  auto open_guard = co_await state.open_lock.lock();
  DetachedSessionPtr hosted = co_await find_session(state, open.session_key);
  if (!hosted || hosted->session()->runtime_fingerprint() != open.runtime_fingerprint) {
    if (auto env = check_launch_env(open.launch_env); !env) co_return env;
    auto program = co_await run_blocking(state.telemetry->blocking(), [&state, &open] {
      return check_codex_program(state.telemetry->database(), open);
    });
    if (!program) co_return program;
  }
  if (hosted && hosted->session()->runtime_fingerprint() != open.runtime_fingerprint) {
    broker_log()->info(
        "[zazava detached][broker] respawn session_key={} reason=runtime_fingerprint_changed",
        open.session_key);
    if (auto closed = co_await close_app_server_session(hosted->session()); !closed) {
      co_return closed;
    }
    auto guard = co_await state.table_lock.lock();
    state.sessions.erase(open.session_key);
    state.table_changed();
    hosted.reset();
  }
  if (!hosted) {
    BrokerHostedLaunch launch{open.session_key,
                              std::move(open.entry),
                              std::move(open.client_version),
                              std::move(open.profile),
                              std::move(open.runtime_fingerprint),
                              std::move(open.default_codex_bin),
                              std::move(open.launch_env)};
    auto spawned = co_await spawn_broker_hosted_session(std::move(launch), state.telemetry);
    if (!spawned) co_return std::unexpected(spawned.error());
    hosted = std::move(*spawned);
    auto guard = co_await state.table_lock.lock();
    state.sessions.insert_or_assign(open.session_key, hosted);
    state.table_changed();
  }
  hosted->touch();
  const BrokerOpenResult result{open.session_key, hosted->session()->paginated_history.load()};
  co_return co_await reply(socket, WorkspaceBrokerResponse::success(json::to_value(result)));
}

// Registers a detached turn start with the broker's tracker; failures are
// logged and leave the reply alone.
asio::awaitable<void> record_turn_start(WorkspaceBrokerState& state,
                                        const DetachedSessionPtr& hosted,
                                        const TurnStartRouteContext& context,
                                        const boost::json::value& params,
                                        const boost::json::value& answer) {
  const auto& session = hosted->session();
  auto registration = parse_turn_start_exchange(session->workspace_id(), session->profile_id(),
                                                context, params, answer);
  if (!registration) {
    broker_log()->warn("[thread-telemetry][broker] turn registration failed: {}",
                       registration.error());
    co_return;
  }
  if (!*registration) co_return;
  auto record = state.telemetry->tracker().register_turn_telemetry(**registration, now_ms());
  if (!record) co_return;
  auto stored = co_await state.telemetry->persist(*record);
  if (!stored) {
    broker_log()->warn("[thread-telemetry][broker] turn registration failed: {}", stored.error());
    co_return;
  }
  hosted->publish(BrokerTelemetryUpdated{std::move(*stored)});
}

asio::awaitable<Outcome> handle_forward(BrokerForwardRequest request, WorkspaceBrokerState& state,
                                        tcp::socket& socket) {
  DetachedSessionPtr hosted = co_await find_session(state, request.session_key);
  if (!hosted) co_return co_await session_not_found(socket);
  const bool turn_start = request.method == kTurnStartMethod;
  if (turn_start && !request.turn_start_context) {
    co_return std::unexpected(
        std::string("detached turn/start requests require an exact telemetry route context"));
  }
  if (!turn_start && request.turn_start_context) {
    co_return std::unexpected(
        std::string("turn telemetry route context is only valid for turn/start"));
  }
  std::optional<boost::json::value> params_copy;
  if (turn_start) params_copy = request.params;
  auto answer = co_await send_app_server_request(
      hosted->session(), request.method, std::move(request.params), request.turn_start_context);
  if (!answer) co_return std::unexpected(answer.error());
  if (turn_start) {
    co_await record_turn_start(state, hosted, *request.turn_start_context, *params_copy, *answer);
  }
  hosted->touch();
  co_return co_await reply(socket, WorkspaceBrokerResponse::success(std::move(*answer)));
}

asio::awaitable<Outcome> handle_notification(BrokerNotificationRequest request,
                                             WorkspaceBrokerState& state, tcp::socket& socket) {
  DetachedSessionPtr hosted = co_await find_session(state, request.session_key);
  if (!hosted) co_return co_await session_not_found(socket);
  auto sent = co_await send_app_server_notification(hosted->session(), std::move(request.method),
                                                    std::move(request.params));
  if (!sent) co_return sent;
  hosted->touch();
  co_return co_await reply(socket, WorkspaceBrokerResponse::success());
}

asio::awaitable<Outcome> handle_response(BrokerResponseRequest request, WorkspaceBrokerState& state,
                                         tcp::socket& socket) {
  DetachedSessionPtr hosted = co_await find_session(state, request.session_key);
  if (!hosted) co_return co_await session_not_found(socket);
  auto sent =
      co_await send_app_server_response(hosted->session(), std::move(request.id),
                                        std::move(request.result), std::move(request.thread_id));
  if (!sent) co_return sent;
  hosted->touch();
  co_return co_await reply(socket, WorkspaceBrokerResponse::success());
}

asio::awaitable<Outcome> handle_subscribe(const BrokerSubscribeRequest& request,
                                          WorkspaceBrokerState& state, tcp::socket& socket) {
  DetachedSessionPtr hosted = co_await find_session(state, request.session_key);
  if (!hosted) co_return co_await session_not_found(socket);
  auto subscriber = std::make_shared<BrokerSubscriber>(co_await asio::this_coro::executor);
  hosted->add_subscriber(subscriber);
  Outcome outcome;
  // What piled up while the last write ran goes out in one write.
  std::vector<asio::const_buffer> buffers;
  while (true) {
    auto batch = co_await subscriber->next_batch(kSubscriberWriteBatch);
    if (batch.empty()) break;
    buffers.clear();
    for (const auto& line : batch)
      buffers.push_back(asio::buffer(*line));
    boost::system::error_code ec;
    co_await asio::async_write(socket, buffers, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      outcome = std::unexpected(ec.message());
      break;
    }
  }
  subscriber->close("subscription ended");
  co_return outcome;
}

asio::awaitable<Outcome> handle_close(const BrokerCloseRequest& request,
                                      WorkspaceBrokerState& state, tcp::socket& socket) {
  {
    auto guard = co_await state.table_lock.lock();
    auto found = state.sessions.find(request.session_key);
    if (found != state.sessions.end()) {
      DetachedSessionPtr hosted = std::move(found->second);
      state.sessions.erase(found);
      state.table_changed();
      if (auto closed = co_await close_app_server_session(hosted->session()); !closed) {
        co_return closed;
      }
    }
  }
  co_return co_await reply(socket, WorkspaceBrokerResponse::success());
}

asio::awaitable<Outcome> handle_reap(const BrokerReapOrphansRequest& request,
                                     WorkspaceBrokerState& state, tcp::socket& socket) {
  const std::set<std::string> keep(request.keep_session_keys.begin(),
                                   request.keep_session_keys.end());
  std::vector<DetachedSessionPtr> removed;
  {
    auto guard = co_await state.table_lock.lock();
    for (auto it = state.sessions.begin(); it != state.sessions.end();) {
      if (keep.contains(it->first)) {
        ++it;
        continue;
      }
      removed.push_back(std::move(it->second));
      it = state.sessions.erase(it);
    }
    state.table_changed();
  }
  co_await close_sessions(std::move(removed));
  co_return co_await reply(socket, WorkspaceBrokerResponse::success());
}

// Empties the table and closes what it held; close failures are logged and
// ignored.
asio::awaitable<void> close_all_broker_sessions(WorkspaceBrokerState& state) {
  std::vector<DetachedSessionPtr> removed;
  {
    auto guard = co_await state.table_lock.lock();
    for (auto& [key, hosted] : state.sessions)
      removed.push_back(std::move(hosted));
    state.sessions.clear();
    state.table_changed();
  }
  co_await close_sessions(std::move(removed));
}

asio::awaitable<Outcome> handle_shutdown(WorkspaceBrokerState& state, tcp::socket& socket) {
  co_await close_all_broker_sessions(state);
  auto written = co_await reply(socket, WorkspaceBrokerResponse::success());
  if (written && state.exit_after_shutdown) state.exit_after_shutdown();
  co_return written;
}

asio::awaitable<Outcome> handle_list(WorkspaceBrokerState& state, tcp::socket& socket) {
  std::vector<DetachedSessionPtr> sessions;
  {
    auto guard = co_await state.table_lock.lock();
    for (const auto& [key, hosted] : state.sessions)
      sessions.push_back(hosted);
  }
  std::vector<DetachedWorkspaceSessionSnapshot> snapshots;
  snapshots.reserve(sessions.size());
  for (const auto& hosted : sessions) {
    const auto status = co_await broker_session_child_status(*hosted);
    const auto& session = hosted->session();
    snapshots.push_back({hosted->session_key(), session->workspace().id, session->workspace().name,
                         session->workspace().path, session->profile_id(), status.pid, status.alive,
                         hosted->created_at_ms(), hosted->last_activity_at_ms()});
  }
  sort_session_snapshots(snapshots);
  co_return co_await reply(socket, WorkspaceBrokerResponse::success(json::to_value(snapshots)));
}

}  // namespace

asio::awaitable<Outcome> handle_broker_request(WorkspaceBrokerRequest request,
                                               WorkspaceBrokerState& state, tcp::socket& socket) {
  if (!token_accepted(request, state.options.token)) {
    broker_log()->warn("[zazava detached][broker] request refused kind={} error=invalid token",
                       broker_request_kind(request));
    co_return co_await reply(socket, WorkspaceBrokerResponse::failure("invalid token"));
  }
  if (!std::holds_alternative<BrokerShutdownRequest>(request)) state.touch_broker_activity();
  using Base = WorkspaceBrokerRequest::variant;
  co_return co_await std::visit(
      [&](auto& kind) -> asio::awaitable<Outcome> {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, BrokerPingRequest>) {
          return handle_ping(kind, state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerOpenRequest>) {
          return handle_open(std::move(kind), state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerForwardRequest>) {
          return handle_forward(std::move(kind), state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerNotificationRequest>) {
          return handle_notification(std::move(kind), state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerResponseRequest>) {
          return handle_response(std::move(kind), state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerSubscribeRequest>) {
          return handle_subscribe(kind, state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerCloseRequest>) {
          return handle_close(kind, state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerReapOrphansRequest>) {
          return handle_reap(kind, state, socket);
        } else if constexpr (std::is_same_v<Kind, BrokerShutdownRequest>) {
          return handle_shutdown(state, socket);
        } else {
          return handle_list(state, socket);
        }
      },
      static_cast<Base&>(request));
}

}  // namespace zazava::agent
