#include "desktop/agent/turns/turn_controls.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "common/log/log.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_io.h"

namespace zazava::agent {
namespace {

boost::asio::awaitable<void> interrupt_in_background(SessionPtr session,
                                                     boost::json::object params) {
  auto answer = co_await send_app_server_request(session, "turn/interrupt", std::move(params));
  if (!answer) {
    log::logger("zazava_lib::mobile")
        ->warn("[zazava mobile-core] turn interrupt request failed: {}", answer.error());
  }
}

}  // namespace

boost::asio::awaitable<std::expected<boost::json::value, std::string>> turn_steer(
    TurnAppState& state, TurnSteerRequest request) {
  if (request.window_label) {
    if (auto registered = state.thread_windows.register_thread_window(
            *request.window_label, request.workspace_id, request.thread_id);
        !registered) {
      log::logger("zazava_lib::codex")
          ->warn(
              "[browser-host-thread-window] turn_steer registration failed workspace_id={} "
              "thread_id={} window={} error={}",
              request.workspace_id, request.thread_id, *request.window_label, registered.error());
    }
  }
  auto session = co_await state.threads.sessions.resolve_thread_session(
      request.workspace_id, request.thread_id, request.route);
  if (!session) co_return std::unexpected(session.error());
  boost::json::object params;
  params["threadId"] = request.thread_id;
  params["expectedTurnId"] = request.turn_id;
  if (request.input_items) {
    params["input"] = *request.input_items;
  } else {
    params["input"] = boost::json::array{boost::json::object{
        {"type", "text"}, {"text", request.text}, {"text_elements", boost::json::array()}}};
  }
  auto answer = co_await send_app_server_request(*session, "turn/steer", std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  co_return std::move(*answer);
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> turn_interrupt(
    TurnAppState& state, std::string workspace_id, std::string thread_id, std::string turn_id,
    RouteRequest route) {
  auto session =
      co_await state.threads.sessions.resolve_thread_session(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  boost::json::object params{{"threadId", thread_id}, {"turnId", turn_id}};
  const std::uint64_t cut_off = now_ms();

  // The gateway's cancellation runs beside the agent's request; each is
  // waited for, and neither stops the other.
  using namespace boost::asio::experimental::awaitable_operators;
  workspaces::RouteSelection selection{route.profile_id, route.supplier_id,
                                       route.real_provider_override, route.session_profile_id};
  auto [answer, cancelled] =
      co_await (send_app_server_request(*session, "turn/interrupt", std::move(params)) &&
                state.threads.workspace_service.cancel_upstream_thread_requests(
                    std::move(workspace_id), std::move(thread_id), std::move(selection),
                    "turn_interrupt", cut_off));
  if (!answer) co_return std::unexpected(answer.error());
  if (!cancelled) {
    log::logger("zazava_lib::codex")
        ->warn("turn interrupt completed in app-server but upstream cancellation failed: {}",
               cancelled.error());
  }
  co_return std::move(*answer);
}

void send_turn_interrupt_in_background(SessionPtr session, std::string thread_id,
                                       std::string turn_id) {
  auto executor = session->executor();
  boost::json::object params{{"threadId", std::move(thread_id)}, {"turnId", std::move(turn_id)}};
  boost::asio::co_spawn(executor, interrupt_in_background(std::move(session), std::move(params)),
                        boost::asio::detached);
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> interrupt_turn_for_phone(
    TurnAppState& state, std::string workspace_id, std::string thread_id, std::string turn_id) {
  auto session =
      co_await state.threads.sessions.resolve_thread_session(workspace_id, thread_id, {});
  if (!session) co_return std::unexpected(session.error());
  send_turn_interrupt_in_background(*session, std::move(thread_id), turn_id);
  co_return boost::json::value{{"ok", true}, {"turnId", std::move(turn_id)}};
}

boost::asio::awaitable<std::expected<void, std::string>> respond_to_server_request(
    TurnAppState& state, std::string workspace_id, boost::json::value request_id,
    boost::json::value result, std::optional<std::string> thread_id, RouteRequest route) {
  auto& sessions = state.threads.sessions;
  std::expected<SessionPtr, std::string> session = std::unexpected(std::string());
  if (thread_id) {
    session = co_await sessions.resolve_thread_session(workspace_id, *thread_id, route);
  } else {
    session = co_await sessions.resolve_session_profile_id(workspace_id, route);
  }
  if (!session) co_return std::unexpected(session.error());
  co_return co_await send_app_server_response(*session, std::move(request_id), std::move(result),
                                              std::move(thread_id));
}

}  // namespace zazava::agent
