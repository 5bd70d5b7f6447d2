#pragma once

// The three commands on the built-in browser of the calling window that the
// shell layer answers itself:
//
//   browser_host_reload              reloads the page; answers its status
//   browser_host_get_devtools_state  {"open": false} for a window with a session
//   browser_use_stop                 turns the page element picker off
//
// They reach the browser host through BrowserHostSessions. Until the browser
// host is part of the program no window has a session, and each answers
// "browser host is not attached".

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <boost/asio/awaitable.hpp>

#include "common/json/record.h"
#include "desktop/bridge/command_registry.h"

namespace zazava::app {

inline constexpr std::string_view kBrowserHostNotAttached = "browser host is not attached";

// The status of one window's browser, as the front end receives it.
struct BrowserHostStatus {
  std::string host_window_id;
  std::string webview_label;
  std::optional<std::string> current_url;
  bool visible = false;
  std::string phase;
  std::optional<std::string> error;

  bool operator==(const BrowserHostStatus&) const = default;
};

// The browser session bound to a host window.
struct HostWindowSession {
  std::string host_window_id;
  std::string webview_label;
};

// What the commands need of the browser host.
class BrowserHostSessions {
 public:
  virtual ~BrowserHostSessions() = default;
  // The session of the window labelled `window_label`, or the host's error
  // (kBrowserHostNotAttached when it has none).
  virtual std::expected<HostWindowSession, std::string> resolve_host_window_session(
      std::string_view window_label) = 0;
  // The page address of the session's web view; none when it cannot be read.
  virtual boost::asio::awaitable<std::optional<std::string>> current_url(
      const HostWindowSession& session) = 0;
  // Records a page event ("loadStarted", "error", ...) with the session and
  // tells the front end.
  virtual void apply_browser_host_event(std::string_view webview_label,
                                        const std::optional<std::string>& url,
                                        std::string_view kind,
                                        const std::optional<std::string>& error) = 0;
  virtual boost::asio::awaitable<std::expected<void, std::string>> reload(
      const HostWindowSession& session) = 0;
  // Runs the page's picker switch in the window's session; its status.
  virtual boost::asio::awaitable<std::expected<BrowserHostStatus, std::string>> set_browser_picker(
      std::string_view window_label, bool enabled) = 0;
};

// The browser host of a program without built-in browser sessions.
std::shared_ptr<BrowserHostSessions> make_unattached_browser_host();

void register_browser_host_commands(bridge::CommandRegistry& registry,
                                    std::shared_ptr<BrowserHostSessions> host);

}  // namespace zazava::app

template <>
struct zazava::json::RecordTraits<zazava::app::BrowserHostStatus> {
  using R = zazava::app::BrowserHostStatus;
  static constexpr std::string_view name = "BrowserHostStatus";
  static constexpr auto fields = std::tuple{
      field("hostWindowId", &R::host_window_id),
      field("webviewLabel", &R::webview_label),
      field("currentUrl", &R::current_url),
      field("visible", &R::visible),
      field("phase", &R::phase),
      field("error", &R::error),
  };
};
