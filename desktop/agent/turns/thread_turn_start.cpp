#include "desktop/agent/turns/thread_turn_start.h"

#include <fmt/format.h>

#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/telemetry/turn_start_exchange.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/agent/turns/collaboration_instructions.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kTurnActive = "turn_active";

}  // namespace

TurnStartRouteContext turn_start_route_context(const SessionRuntime& runtime) {
  return TurnStartRouteContext{runtime.provider_id, runtime.supplier_id, runtime.model,
                               runtime.service_tier};
}

boost::asio::awaitable<std::expected<bool, std::string>> read_thread_turn_activity(
    ActiveTurnSet& active_turns, SessionPtr session, std::string workspace_id,
    std::string thread_id) {
  boost::json::object params{{"threadId", thread_id}, {"includeTurns", false}};
  auto answer =
      co_await send_app_server_request(std::move(session), "thread/read", std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  if (auto message = jsonrpc_error_message(*answer)) co_return std::unexpected(*message);
  const boost::json::value* type = nullptr;
  if (const auto* result =
          answer->is_object() ? answer->get_object().if_contains("result") : nullptr;
      result && result->is_object()) {
    const auto* thread = result->get_object().if_contains("thread");
    const auto* status =
        thread && thread->is_object() ? thread->get_object().if_contains("status") : nullptr;
    type = status && status->is_object() ? status->get_object().if_contains("type") : nullptr;
  }
  if (type == nullptr || !type->is_string()) {
    co_return std::unexpected(
        std::string("thread/read response missing result.thread.status.type"));
  }
  const std::string_view status(type->get_string());
  bool running = false;
  if (status == "active") {
    running = true;
  } else if (status != "idle" && status != "notLoaded" && status != "systemError") {
    co_return std::unexpected(fmt::format("unsupported thread status `{}`", status));
  }
  active_turns.set(workspace_id, thread_id, running);
  co_return running;
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> start_thread_turn(
    TurnAppState& state, TurnStartRequest request) {
  auto lock = state.command_locks.lock_for(request.workspace_id, request.thread_id);
  auto held = co_await lock->lock();
  if (!request.params.is_object()) {
    co_return std::unexpected(std::string("turn/start params must be an object"));
  }
  auto& params = request.params.get_object();
  auto vantor = co_await prepare_turn_developer_instructions(
      state, request.session, request.runtime, request.thread_id, request.parent_thread_id, params);
  if (!vantor) co_return std::unexpected(vantor.error());
  log_request_access_params("turn/start", request.workspace_id, request.thread_id, request.runtime,
                            request.access_mode, params);
  const auto context = turn_start_route_context(request.runtime);

  if (!state.active_turns.mark(request.workspace_id, request.thread_id)) {
    auto running = co_await read_thread_turn_activity(state.active_turns, request.session,
                                                      request.workspace_id, request.thread_id);
    if (!running) co_return std::unexpected(running.error());
    if (*running) co_return std::unexpected(std::string(kTurnActive));
    if (!state.active_turns.mark(request.workspace_id, request.thread_id))
      co_return std::unexpected(std::string(kTurnActive));
  }
  auto answer =
      co_await send_app_server_request(request.session, "turn/start", request.params, context);
  if (!answer) {
    state.active_turns.clear(request.workspace_id, request.thread_id);
    co_return std::unexpected(answer.error());
  }
  if (jsonrpc_error_message(*answer)) {
    state.active_turns.clear(request.workspace_id, request.thread_id);
  }
  if (request.session->attached()) {
    auto record = parse_turn_start_exchange(request.workspace_id, request.session->profile_id(),
                                            context, request.params, *answer);
    if (!record) co_return std::unexpected(record.error());
    if (*record && state.record_turn_start_telemetry) state.record_turn_start_telemetry(**record);
  }
  const bool accepted = answer->is_object() && !answer->get_object().contains("error");
  const bool own_state =
      !request.parent_thread_id || *request.parent_thread_id == request.thread_id;
  if (*vantor == VantorState::disabled && accepted && own_state) {
    co_await complete_pending_vantor_disable(state, request.thread_id);
  }
  co_return std::move(*answer);
}

}  // namespace zazava::agent
