#include "desktop/agent/threads/thread_actions.h"

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {
namespace {

boost::asio::awaitable<AgentAnswer> forward(SessionPtr session, std::string method,
                                            std::string thread_id) {
  boost::json::object params{{"threadId", thread_id}};
  auto answer =
      co_await send_app_server_request(std::move(session), std::move(method), std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  co_return std::move(*answer);
}

}  // namespace

boost::asio::awaitable<AgentAnswer> archive_thread(ThreadAppState& state, std::string workspace_id,
                                                   std::string thread_id, RouteRequest route) {
  auto session = co_await state.sessions.resolve_thread_session(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  auto answer = co_await forward(*session, "thread/archive", thread_id);
  if (!answer) co_return answer;
  const std::string root(text::trim_white_space(thread_id));
  if (!root.empty()) {
    auto blocking_work = [&state, root] {
      return symphony::mark_symphony_root_archived(state.symphony_db, root, now_ms());
    };
    auto archived = co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
    if (archived && *archived) state.windows.emit_signal(symphony::kStoreUpdatedEvent);
  }
  co_return answer;
}

boost::asio::awaitable<AgentAnswer> compact_thread(ThreadAppState& state, std::string workspace_id,
                                                   std::string thread_id, RouteRequest route) {
  auto session = co_await state.sessions.resolve_thread_session(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  co_return co_await forward(*session, "thread/compact/start", thread_id);
}

boost::asio::awaitable<AgentAnswer> unsubscribe_thread(ThreadAppState& state,
                                                       std::string workspace_id,
                                                       std::string thread_id, RouteRequest route) {
  auto session = co_await state.sessions.resolve_session_profile_id(workspace_id, route);
  if (!session) co_return std::unexpected(session.error());
  co_return co_await forward(*session, "thread/unsubscribe", thread_id);
}

}  // namespace zazava::agent
