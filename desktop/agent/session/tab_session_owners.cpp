#include "desktop/agent/session/tab_session_owners.h"

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {

void TabSessionOwners::note_use(std::string_view page, std::string_view session_profile_id) {
  const auto key = text::trim_white_space(session_profile_id);
  if (!is_tab_session_key(key) || is_detached_session_key(key)) return;
  std::lock_guard lock(mutex_);
  auto& pages = pages_by_key_[std::string(key)];
  if (!pages.contains(page)) pages.emplace(page);
}

std::vector<std::string> TabSessionOwners::end_page(std::string_view page) {
  std::vector<std::string> released;
  std::lock_guard lock(mutex_);
  for (auto it = pages_by_key_.begin(); it != pages_by_key_.end();) {
    auto& pages = it->second;
    if (auto found = pages.find(page); found != pages.end()) pages.erase(found);
    if (pages.empty()) {
      released.push_back(it->first);
      it = pages_by_key_.erase(it);
    } else {
      ++it;
    }
  }
  return released;
}

}  // namespace zazava::agent
