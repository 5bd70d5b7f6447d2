#pragma once

// The checks and the rebuild of the thread-list cache (document
// thread_list_cache): what every store passes before it is stored or served.

#include <cstddef>
#include <expected>
#include <set>
#include <string>
#include <vector>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::app_state {

inline constexpr std::size_t kThreadListCacheMaxEntries = 128;
inline constexpr std::size_t kThreadListCacheMaxThreads = 200;
inline constexpr std::string_view kUnnamedThreadPreview = "未命名线程";

// Trims ids and texts, drops blank and repeated thread ids, keeps the first
// 200 threads of an entry and the first 128 entries (input order), then
// orders threads and entries newest first (stable). Errors: "thread list
// cache workspace_id 不能为空", "thread list cache 存在重复 workspace_id:
// {trimmed id}".
std::expected<ThreadListCacheStore, std::string> normalize_thread_list_cache(
    ThreadListCacheStore store);

// A thread of the cache made from an active membership view.
ThreadListCacheThread thread_view_to_cache_thread(const WorkspaceThreadView& view);

// Rebuilds the store for the workspaces `workspace_ids` (in that order) from
// `base` and the tables: base threads stay unless removed in the workspace
// or Symphony child threads; every active row (up to 200) is added or
// replaces the base thread; threads newest first (ties by id), 200 kept; no
// entry for a workspace without threads; at most 128 entries. Base entries of
// other workspaces are dropped. Errors: the two table reads' texts and those
// of normalize_thread_list_cache. Blocks.
std::expected<ThreadListCacheStore, std::string> load_workspace_thread_cache_views(
    const AppStatePool& pool, const std::vector<std::string>& workspace_ids,
    const std::set<std::string, std::less<>>& symphony_child_thread_ids,
    std::vector<ThreadListCacheEntry> base);

}  // namespace zazava::app_state
