#pragma once
// What thread listings keep in the thread-list cache ("thread_list_cache"):
// the fork origin of each thread, read from its rollout once and then served
// from the cache. (The cache's own rules live with the app-state tables.)

#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "desktop/agent/threads/thread_app_state.h"
#include "desktop/agent/threads/thread_records.h"

namespace zazava::agent {

// Saves the store as the "thread_list_cache" document. Blocking.
std::expected<void, std::string> save_thread_list_cache_document(ThreadAppState& state,
                                                                 const ThreadListCacheStore& store);

// Gives every listed thread `forkedFromId` and `forkMetadataLoaded`: from the
// cache when final there, else read from its rollout (and kept in the cache
// when the cache has a row for it; the cache is then saved).
boost::asio::awaitable<std::expected<void, std::string>> attach_fork_metadata(
    ThreadAppState& state, std::string workspace_id, boost::json::value& listing);

}  // namespace zazava::agent
