#include "desktop/app/app_codex_users.h"

#include "desktop/agent/session/agent_sessions.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/session/broker_client.h"
#include "desktop/app/app_state.h"

namespace zazava::app {

namespace asio = boost::asio;
using codex_setup::AnsweringBroker;
using codex_setup::TakenCodexSession;

asio::awaitable<void> AppCodexUsers::stop_murrel_runtime() {
  co_return;
}

asio::awaitable<std::optional<TakenCodexSession>> AppCodexUsers::take_murrel_session() {
  co_return std::nullopt;
}

asio::awaitable<std::vector<TakenCodexSession>> AppCodexUsers::take_workspace_sessions() {
  std::vector<TakenCodexSession> taken;
  if (!state_->workspace_sessions) co_return taken;
  auto& registry = state_->workspace_sessions->registry();
  for (auto& [key, session] : registry.snapshot()) {
    // Out of the registry first: the next connect of the workspace creates
    // a new session.
    registry.remove_if_same(key, session);
    taken.push_back({session->workspace_id(), session->profile_id(),
                     [session]() -> asio::awaitable<std::expected<void, std::string>> {
                       co_return co_await agent::close_app_server_session(session);
                     }});
  }
  co_return taken;
}

asio::awaitable<std::optional<AnsweringBroker>> AppCodexUsers::find_answering_broker() {
  auto info = agent::read_broker_info(state_->data_dir);
  if (!info) co_return std::nullopt;
  if (!co_await agent::ping_workspace_session_broker(*info)) co_return std::nullopt;
  co_return AnsweringBroker{info->pid, info->port,
                            [info = *info]() -> asio::awaitable<std::expected<void, std::string>> {
                              co_return co_await agent::shutdown_workspace_session_broker(info);
                            }};
}

}  // namespace zazava::app
