#include "desktop/agent/threads/thread_list_cache.h"

#include <map>

#include "common/util/clock.h"
#include "desktop/agent/threads/rollout_readers.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {
std::expected<void, std::string> save_thread_list_cache_document(
    ThreadAppState& state, const ThreadListCacheStore& store) {
  return app_state::save_app_state_document(state.app_state_db, kThreadListCacheDocument, store,
                                            static_cast<std::int64_t>(now_ms()));
}

boost::asio::awaitable<std::expected<void, std::string>> attach_fork_metadata(
    ThreadAppState& state, std::string workspace_id, boost::json::value& listing) {
  auto* data = listing.at("result").as_object().if_contains("data");
  if (data == nullptr || !data->is_array()) co_return std::expected<void, std::string>{};

  struct ThreadPath {
    std::size_t index;
    std::string id;
    std::optional<std::string> path;
    bool cached_final = false;
    std::optional<std::string> cached_forked_from;
    bool cached = false;
  };
  std::vector<ThreadPath> items;
  {
    const ThreadListCacheStore copy = state.thread_list.copy();
    const ThreadListCacheEntry* entry = nullptr;
    for (const auto& e : copy.entries) {
      if (e.workspace_id == workspace_id) {
        entry = &e;
        break;
      }
    }
    auto& array = data->get_array();
    for (std::size_t i = 0; i < array.size(); ++i) {
      auto* object = array[i].if_object();
      const auto* id = object ? object->if_contains("id") : nullptr;
      if (id == nullptr || !id->is_string()) continue;
      ThreadPath item;
      item.index = i;
      item.id = std::string(id->get_string());
      if (const auto* path = object->if_contains("path"); path && path->is_string())
        item.path = std::string(path->get_string());
      if (entry != nullptr) {
        for (const auto& thread : entry->threads) {
          if (thread.id != item.id) continue;
          item.cached = true;
          item.cached_final = thread.fork_metadata_loaded;
          item.cached_forked_from = thread.forked_from_id;
          break;
        }
      }
      items.push_back(std::move(item));
    }
  }

  // Rollouts are read off the event loop.
  struct ForkAnswer {
    std::optional<std::string> forked_from_id;
    bool loaded = false;
    bool read = false;
  };
  auto blocking_work = [items] {
    std::vector<ForkAnswer> out;
    for (const auto& item : items) {
      if (item.cached && item.cached_final) {
        out.push_back({item.cached_forked_from, true, false});
        continue;
      }
      auto metadata = read_rollout_fork_metadata(item.path);
      out.push_back({metadata.forked_from_id, metadata.loaded, true});
    }
    return out;
  };
  auto answers = co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));

  auto& array = data->get_array();
  bool changed = false;
  std::map<std::string, ForkAnswer> updates;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto& object = array[items[i].index].get_object();
    object["forkedFromId"] = answers[i].forked_from_id
                                 ? boost::json::value(*answers[i].forked_from_id)
                                 : boost::json::value(nullptr);
    object["forkMetadataLoaded"] = answers[i].loaded;
    if (items[i].cached && answers[i].read) {
      changed = true;
      updates[items[i].id] = answers[i];
    }
  }
  if (!changed) co_return std::expected<void, std::string>{};

  ThreadListCacheStore to_save;
  {
    auto store = state.thread_list.lock();
    for (auto& entry : store->entries) {
      if (entry.workspace_id != workspace_id) continue;
      for (auto& thread : entry.threads) {
        auto update = updates.find(thread.id);
        if (update == updates.end()) continue;
        thread.forked_from_id = update->second.forked_from_id;
        thread.fork_metadata_loaded = update->second.loaded;
      }
      break;
    }
    to_save = *store;
  }
  auto blocking_work2 = [&state, to_save = std::move(to_save)] {
    return save_thread_list_cache_document(state, to_save);
  };
  co_return co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work2));
}

}  // namespace zazava::agent
