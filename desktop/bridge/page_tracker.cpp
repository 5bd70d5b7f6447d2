#include "desktop/bridge/page_tracker.h"

#include <utility>

namespace zazava::bridge {

std::optional<std::string> PageTracker::connected(std::string_view webview_label,
                                                  std::string_view page_id) {
  if (page_id.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto [it, inserted] = pages_.try_emplace(std::string(webview_label), page_id);
  if (inserted || it->second == page_id) return std::nullopt;
  return std::exchange(it->second, std::string(page_id));
}

std::optional<std::string> PageTracker::ended(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  auto it = pages_.find(webview_label);
  if (it == pages_.end()) return std::nullopt;
  std::string page = std::move(it->second);
  pages_.erase(it);
  return page;
}

}  // namespace zazava::bridge
