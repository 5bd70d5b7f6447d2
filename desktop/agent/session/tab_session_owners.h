#pragma once
// Which pages use which attached chat-tab sessions. A chat tab's agent
// session is named after the tab ("attached::tab::<tab id>"), and the tab
// lives in a page: when the page goes away (reloaded, crashed, its window
// closed) nothing closes the tab, and its agent would keep the tab's threads
// open, so that no other session could open them again. The program notes
// the tab sessions each page names in its calls and, when a page ends,
// releases those that no remaining page uses (a reloaded page that restores
// the same tab names it again and gets a fresh session).
//
// Detached tab sessions are not tracked: they outlive their windows by
// design.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::agent {

class TabSessionOwners {
 public:
  // `page` (any text naming one page) used `session_profile_id`; anything
  // but an attached tab's session key is ignored.
  void note_use(std::string_view page, std::string_view session_profile_id);
  // The page is gone: the attached tab session keys no page uses any more.
  std::vector<std::string> end_page(std::string_view page);

 private:
  std::mutex mutex_;
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> pages_by_key_;
};

}  // namespace zazava::agent
