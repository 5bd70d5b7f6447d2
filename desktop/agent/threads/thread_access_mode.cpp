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
  {
    auto store = state.thread_access.lock();
    app_state::upsert_thread_access_entry(
        *store, {thread_id, workspace_id, app_state::normalize_thread_access_mode(mode), 0});
  }
  // In the workspace's turn (shared with every writer of workspace records),
  // so that no writer holding an older copy of the access modes writes after
  // this one.
  const std::string normal = app_state::normalize_thread_access_mode(mode);
  auto blocking_work = [&state, workspace_id, thread_id,
                        normal]() -> std::expected<void, std::string> {
    auto& records = state.workspace_service.stores().records;
    const auto turn = records.take_turn(workspace_id);
    auto written = records.update(
        turn, [](app_state::WorkspaceEntry&) -> std::expected<void, std::string> { return {}; });
    if (!written) {
      // An unregistered workspace has no rows to write.
      if (!find_workspace(state, workspace_id)) return {};
      return std::unexpected(std::move(written.error()));
    }
    return app_state::set_workspace_thread_access_mode(state.app_state_db, workspace_id, thread_id,
                                                       normal);
  };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
}

}  // namespace zazava::agent
