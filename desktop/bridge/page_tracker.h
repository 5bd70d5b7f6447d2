#pragma once

// The page each web view shows now, by the random id its document named
// itself with when it connected. A web view shows one page at a time, so a
// socket with a new id means the page before it is gone (reloaded or
// navigated away), while a socket with the same id is that page
// reconnecting.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zazava::bridge {

class PageTracker {
 public:
  // A socket of page `page_id` connected for the web view; returns the id of
  // the page it replaced, if any. An empty id names no page and changes
  // nothing.
  std::optional<std::string> connected(std::string_view webview_label, std::string_view page_id);
  // The web view's page is gone: returns its id, if one was known.
  std::optional<std::string> ended(std::string_view webview_label);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> pages_;
};

}  // namespace zazava::bridge
