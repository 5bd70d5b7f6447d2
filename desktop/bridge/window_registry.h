#pragma once

// The windows and web views that may connect to the bridge, each with the
// random token its page presents. A token is valid for one registration: a
// window opened again gets a new one, and a closed window's token is gone.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::bridge {

struct WindowRegistration {
  std::string window_label;
  std::string webview_label;
  std::string token;
};

class WindowRegistry {
 public:
  // Registers a web view (of window `window_label`) under `webview_label`,
  // replacing an earlier registration of that label; returns its token.
  std::string add(std::string_view window_label, std::string_view webview_label);
  // Forgets the web view of this label; false when there was none.
  bool remove(std::string_view webview_label);

  // The registration of window `label` whose token is `token`. Every
  // candidate's token is compared in constant time.
  std::optional<WindowRegistration> admit(std::string_view label, std::string_view token) const;

  // The web view labels registered now.
  std::vector<std::string> webview_labels() const;
  bool contains(std::string_view webview_label) const;

 private:
  mutable std::mutex mutex_;
  std::vector<WindowRegistration> registrations_;
};

// 32 random bytes as 64 lower-case hex digits, from the system's CSPRNG.
std::string make_bridge_token();

}  // namespace zazava::bridge
