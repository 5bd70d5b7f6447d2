#pragma once
// Records behind the thread list: the thread-list cache document
// ("thread_list_cache") and the membership of a thread in a workspace
// (a `workspace_threads` row).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::agent {

// The thread-list cache document ("thread_list_cache"); its records live
// with the app-state documents.
using app_state::ThreadListCacheEntry;
using app_state::ThreadListCacheStore;
using app_state::ThreadListCacheThread;
inline constexpr std::string_view kThreadListCacheDocument = "thread_list_cache";

// The membership of one agent thread in one workspace (a `workspace_threads`
// row); the record lives with the app-state tables.
using app_state::WorkspaceThreadRecord;

}  // namespace zazava::agent
