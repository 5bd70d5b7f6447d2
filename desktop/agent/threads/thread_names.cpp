#include "desktop/agent/threads/thread_names.h"

#include "common/text/unicode_text.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {

boost::asio::awaitable<std::expected<std::string, std::string>> rename_codex_thread(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string name,
    RouteRequest route) {
  const std::string title(text::trim_white_space(name));
  if (title.empty()) co_return std::unexpected(std::string("thread 标题不能为空"));
  auto session = co_await state.sessions.resolve_thread_session(workspace_id, thread_id, route);
  if (!session) co_return std::unexpected(session.error());
  boost::json::object params{{"threadId", thread_id}, {"name", title}};
  auto answer = co_await send_app_server_request(*session, "thread/name/set", std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  if (auto message = jsonrpc_error_message(*answer)) co_return std::unexpected(*message);
  if (auto stored = co_await persist_thread_name(state, workspace_id, thread_id, title); !stored)
    co_return std::unexpected(stored.error());
  co_return title;
}

boost::asio::awaitable<std::expected<void, std::string>> persist_thread_name(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string name) {
  const std::string workspace(text::trim_white_space(workspace_id));
  const std::string thread(text::trim_white_space(thread_id));
  const std::string title(text::trim_white_space(name));
  if (workspace.empty() || thread.empty() || title.empty()) {
    co_return std::unexpected(std::string("workspace_id, thread_id and thread name are required"));
  }
  auto root = workspace_root_path(state, workspace);
  if (!root) co_return std::unexpected(root.error());
  // The imported thread's name in the workspace record changes in the
  // record's serialised update, which no writer of an older copy undoes; the
  // index row written here is its only row change.
  auto blocking_work = [&state, workspace, thread, cwd = *root,
                        title]() -> std::expected<void, std::string> {
    auto& records = state.workspace_service.stores().records;
    const auto turn = records.take_turn(workspace);
    if (auto named = app_state::upsert_thread_name_row(state.app_state_db, thread, cwd, title);
        !named) {
      return named;
    }
    auto renamed = records.update(
        turn,
        [&](app_state::WorkspaceEntry& entry) -> std::expected<void, std::string> {
          for (auto& imported : entry.imported_threads) {
            if (imported.thread_id == thread) imported.name = title;
          }
          return {};
        },
        workspaces::WriteWhen::never);
    if (!renamed && find_workspace(state, workspace)) return std::unexpected(renamed.error());
    return {};
  };
  auto written = co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
  if (!written) co_return written;
  {
    auto cache = state.thread_list.lock();
    for (auto& entry : cache->entries) {
      if (entry.workspace_id != workspace) continue;
      for (auto& cached : entry.threads) {
        if (cached.id == thread) {
          cached.name = title;
          break;
        }
      }
      break;
    }
  }
  co_return std::expected<void, std::string>{};
}

}  // namespace zazava::agent
