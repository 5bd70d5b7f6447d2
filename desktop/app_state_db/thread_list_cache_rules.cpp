#include "desktop/app_state_db/thread_list_cache_rules.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/app_state_db/workspace_table_queries.h"

namespace zazava::app_state {
namespace {

std::string trimmed(std::string_view value) {
  return std::string(text::trim_white_space(value));
}

void trim_to_optional(std::optional<std::string>& value) {
  if (value) value = text::trim_to_optional(std::string_view(*value));
}

void clean_thread(ThreadListCacheThread& thread) {
  thread.preview = trimmed(thread.preview);
  thread.status_type = trimmed(thread.status_type);
  for (auto* field : {&thread.last_message_preview, &thread.name, &thread.model_provider,
                      &thread.preferred_profile_id, &thread.provider_id, &thread.supplier_id,
                      &thread.real_provider_override, &thread.forked_from_id}) {
    trim_to_optional(*field);
  }
  trim_to_optional(thread.last_message_role);
  if (thread.last_message_role && *thread.last_message_role != "assistant" &&
      *thread.last_message_role != "user") {
    thread.last_message_role.reset();
  }
  thread.cwd = strip_verbatim_path_prefix(thread.cwd);
  trim_to_optional(thread.path);
  if (thread.path) thread.path = strip_verbatim_path_prefix(*thread.path);
}

template <class Items>
void sort_newest_first(Items& items) {
  std::ranges::stable_sort(
      items, [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
}

}  // namespace

std::expected<ThreadListCacheStore, std::string> normalize_thread_list_cache(
    ThreadListCacheStore store) {
  ThreadListCacheStore out;
  std::unordered_set<std::string> seen_workspaces;
  for (auto& entry : store.entries) {
    if (out.entries.size() >= kThreadListCacheMaxEntries) break;
    std::string workspace_id = trimmed(entry.workspace_id);
    if (workspace_id.empty()) {
      return std::unexpected(std::string("thread list cache workspace_id 不能为空"));
    }
    if (!seen_workspaces.insert(workspace_id).second) {
      return std::unexpected(
          fmt::format("thread list cache 存在重复 workspace_id: {}", workspace_id));
    }
    ThreadListCacheEntry cleaned{std::move(workspace_id), entry.updated_at, {}};
    std::unordered_set<std::string> seen_threads;
    for (auto& thread : entry.threads) {
      if (cleaned.threads.size() >= kThreadListCacheMaxThreads) break;
      thread.id = trimmed(thread.id);
      if (thread.id.empty() || !seen_threads.insert(thread.id).second) continue;
      clean_thread(thread);
      cleaned.threads.push_back(std::move(thread));
    }
    sort_newest_first(cleaned.threads);
    out.entries.push_back(std::move(cleaned));
  }
  sort_newest_first(out.entries);
  return out;
}

ThreadListCacheThread thread_view_to_cache_thread(const WorkspaceThreadView& view) {
  ThreadListCacheThread thread;
  thread.id = view.thread_id;
  thread.preview =
      view.preview ? *view.preview : view.name.value_or(std::string(kUnnamedThreadPreview));
  thread.cwd = view.cwd.value_or("");
  thread.path = view.rollout_path;
  thread.name = view.name;
  thread.status_type = "notLoaded";
  thread.model_provider = view.model_provider;
  thread.preferred_profile_id = view.preferred_profile_id;
  thread.provider_id = view.route_provider_id;
  thread.supplier_id = view.route_supplier_id;
  thread.model_id = view.route_model_id;
  thread.service_tier = view.route_service_tier;
  thread.real_provider_override = view.real_provider_override;
  thread.forked_from_id = view.forked_from_id;
  thread.created_at = view.created_at_ms.value_or(view.first_added_at_ms);
  thread.updated_at = view.thread_updated_at_ms.value_or(view.membership_updated_at_ms);
  thread.message_count = 0;
  thread.user_message_count = 0;
  thread.fork_metadata_loaded = true;
  thread.imported = true;
  return thread;
}

std::expected<ThreadListCacheStore, std::string> load_workspace_thread_cache_views(
    const AppStatePool& pool, const std::vector<std::string>& workspace_ids,
    const std::set<std::string, std::less<>>& symphony_child_thread_ids,
    std::vector<ThreadListCacheEntry> base) {
  std::unordered_map<std::string, ThreadListCacheEntry> base_by_id;
  for (auto& entry : base) {
    std::string key = entry.workspace_id;
    base_by_id.insert_or_assign(std::move(key), std::move(entry));
  }
  auto is_symphony_child = [&](const std::string& id) {
    return symphony_child_thread_ids.contains(id);
  };

  ThreadListCacheStore out;
  for (const auto& workspace_id : workspace_ids) {
    auto removed_ids = list_removed_workspace_thread_ids(pool, workspace_id);
    if (!removed_ids) return std::unexpected(std::move(removed_ids.error()));
    const std::unordered_set<std::string> removed(removed_ids->begin(), removed_ids->end());
    auto views = list_active_workspace_thread_views(pool, workspace_id, kThreadListCacheMaxThreads);
    if (!views) return std::unexpected(std::move(views.error()));

    std::uint64_t newest = 0;
    std::map<std::string, ThreadListCacheThread> merged;
    if (auto it = base_by_id.find(workspace_id); it != base_by_id.end()) {
      newest = it->second.updated_at;
      for (auto& thread : it->second.threads) {
        if (removed.contains(thread.id) || is_symphony_child(thread.id)) continue;
        newest = std::max(newest, thread.updated_at);
        std::string id = thread.id;
        merged.insert_or_assign(std::move(id), std::move(thread));
      }
      base_by_id.erase(it);
    }
    for (const auto& view : *views) {
      if (is_symphony_child(view.thread_id)) continue;
      ThreadListCacheThread thread = thread_view_to_cache_thread(view);
      newest = std::max(newest, thread.updated_at);
      merged.insert_or_assign(thread.id, std::move(thread));
    }
    if (merged.empty()) continue;

    ThreadListCacheEntry entry{workspace_id, newest, {}};
    entry.threads.reserve(merged.size());
    for (auto& [id, thread] : merged)
      entry.threads.push_back(std::move(thread));
    // `merged` is ordered by id, so a stable sort by time leaves ties by id.
    sort_newest_first(entry.threads);
    if (entry.threads.size() > kThreadListCacheMaxThreads) {
      entry.threads.resize(kThreadListCacheMaxThreads);
    }
    out.entries.push_back(std::move(entry));
    if (out.entries.size() >= kThreadListCacheMaxEntries) break;
  }
  return normalize_thread_list_cache(std::move(out));
}

}  // namespace zazava::app_state
