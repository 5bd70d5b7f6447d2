#include "desktop/agent/threads/thread_access_mode.h"

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/thread_access_entries.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {

std::string resolve_thread_access_mode(ThreadAppState& state, std::string_view workspace_id,
                                       std::optional<std::string_view> thread_id,
                                       const std::optional<std::string>& explicit_mode) {
  if (explicit_mode && !text::trim_white_space(*explicit_mode).empty()) {
    return app_state::normalize_thread_access_mode(*explicit_mode);
  }
  if (thread_id) {
    std::optional<app_state::ThreadAccessEntry> entry;
    {
      auto store = state.thread_access.lock();
      entry = app_state::find_thread_access_entry(*store, workspace_id, *thread_id);
    }
    if (entry) return entry->access_mode;
  }
  return app_state::normalize_thread_access_mode(
      state.settings.current().default_thread_access_mode);
}

boost::asio::awaitable<std::expected<void, std::string>> persist_thread_access_mode(
    ThreadAppState& state, std::string workspace_id, std::string thread_id, std::string mode) {
  std::vector<app_state::ThreadAccessEntry> snapshot;
  {
    auto store = state.thread_access.lock();
    app_state::upsert_thread_access_entry(
        *store, {thread_id, workspace_id, app_state::normalize_thread_access_mode(mode), 0});
    snapshot = store->entries;
  }
  // The workspace map and then the routing store stay locked across the
  // write, so that the rows written match one state of both.
  const std::string normal = app_state::normalize_thread_access_mode(mode);
  auto blocking_work = [&state, workspace_id, thread_id, normal,
                        snapshot = std::move(snapshot)]() -> std::expected<void, std::string> {
    auto workspaces = state.workspaces.lock();
    auto found = workspaces->find(workspace_id);
    if (found == workspaces->end()) return {};
    auto routes = state.thread_routes.lock();
    if (auto written = app_state::upsert_workspace_entry(state.app_state_db, found->second,
                                                         routes->routes, snapshot);
        !written) {
      return written;
    }
    return app_state::set_workspace_thread_access_mode(state.app_state_db, workspace_id, thread_id,
                                                       normal);
  };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
}

}  // namespace zazava::agent
