#include "desktop/app_state_db/thread_access_entries.h"

#include <algorithm>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"

namespace zazava::app_state {

std::string normalize_thread_access_mode(std::optional<std::string_view> mode) {
  if (!mode) return std::string(kAccessModeDefault);
  std::string normal = text::to_ascii_lower(text::trim_white_space(*mode));
  if (normal == kAccessModeFullAccess || normal == kAccessModeReadOnly) return normal;
  return std::string(kAccessModeDefault);
}

std::optional<ThreadAccessEntry> find_thread_access_entry(const ThreadAccessStore& store,
                                                          std::string_view workspace_id,
                                                          std::string_view thread_id) {
  for (const auto& entry : store.entries) {
    if (entry.workspace_id == workspace_id && entry.thread_id == thread_id) return entry;
  }
  return std::nullopt;
}

void upsert_thread_access_entry(ThreadAccessStore& store, ThreadAccessEntry entry) {
  entry.access_mode = normalize_thread_access_mode(entry.access_mode);
  entry.updated_at = now_ms();
  std::erase_if(store.entries, [&](const ThreadAccessEntry& e) {
    return e.thread_id == entry.thread_id && e.workspace_id == entry.workspace_id;
  });
  store.entries.push_back(std::move(entry));
  std::stable_sort(store.entries.begin(), store.entries.end(),
                   [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
}

}  // namespace zazava::app_state
