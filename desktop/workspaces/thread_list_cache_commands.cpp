// The per-workspace thread-list cache: what the chat window lists before it
// has asked the agent, reconciled with the thread tables on every answer.

#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/thread_list_cache_rules.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {

Task<app_state::ThreadListCacheStore> Workspaces::reconcile_thread_list_cache(
    app_state::ThreadListCacheStore store) {
  std::vector<std::string> workspace_ids;
  {
    auto map = stores_.workspaces.lock();
    workspace_ids.reserve(map->size());
    for (const auto& [id, entry] : *map)
      workspace_ids.push_back(id);
  }
  auto work1 = [this, &workspace_ids,
                &store]() -> std::expected<app_state::ThreadListCacheStore, std::string> {
    auto symphony = services_.symphony_child_thread_ids();
    if (!symphony) return std::unexpected(std::move(symphony.error()));
    return app_state::load_workspace_thread_cache_views(stores_.db, workspace_ids, *symphony,
                                                        std::move(store.entries));
  };
  co_return co_await run_blocking(std::move(work1));
}

Task<app_state::ThreadListCacheStore> Workspaces::get_thread_list_cache() {
  co_return co_await reconcile_thread_list_cache(stores_.thread_list_cache.copy());
}

Task<app_state::ThreadListCacheStore> Workspaces::update_thread_list_cache(
    app_state::ThreadListCacheStore store) {
  auto normalized = app_state::normalize_thread_list_cache(std::move(store));
  if (!normalized) co_return std::unexpected(std::move(normalized.error()));
  auto reconciled = co_await reconcile_thread_list_cache(std::move(*normalized));
  if (!reconciled) co_return reconciled;
  stores_.thread_list_cache.replace(*reconciled);
  auto work2 = [this, &reconciled] {
    return app_state::save_app_state_document(stores_.db, "thread_list_cache", *reconciled,
                                              static_cast<std::int64_t>(now_ms()));
  };
  auto saved = co_await run_blocking(std::move(work2));
  if (!saved) co_return std::unexpected(std::move(saved.error()));
  co_return reconciled;
}

}  // namespace zazava::workspaces
