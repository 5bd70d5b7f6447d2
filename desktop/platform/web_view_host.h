#pragma once

#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/process/child_process.h"
#include "desktop/platform/browser_launch.h"
#include "desktop/platform/cdp_connection.h"

namespace zazava::platform {

class WebViewHost;

// What one window is created with.
struct WindowSpec {
  std::string label;  // unique among the host's windows ("main", "dynamic-island", ...)
  std::string url;
  std::optional<WindowBounds> bounds;  // unset = the browser's default placement
  bool visible = true;
  // Scripts run in every document of the window before its own scripts (the
  // bridge shim), added before the first navigation.
  std::vector<std::string> init_scripts;
};

// Something that happened to a window or to the browser, delivered on the
// host's strand.
struct WindowEvent {
  enum class Kind {
    closed,          // the window is gone (closed by the user or by us)
    dialog_opening,  // a JavaScript dialog waits: answer with handle_javascript_dialog
    crashed,         // the page's renderer ended
    browser_exited,  // the browser went away; every window is gone
  };
  Kind kind;
  std::string label;            // empty for browser_exited
  boost::json::object details;  // the DevTools event's parameters
};

// One browser window showing one page, driven over its DevTools session.
// Every operation is a coroutine that must run on the host's executor.
class WebViewWindow {
 public:
  const std::string& label() const { return label_; }
  const std::string& target_id() const { return target_id_; }
  const std::string& session_id() const { return session_id_; }
  bool visible() const { return visible_; }
  bool closed() const { return closed_; }

  // Visibility. A hidden window is moved off-screen and minimised: the
  // minimised state is what a window manager honours, the off-screen position
  // is what hides it where none runs (a bare X server). Its page keeps
  // running (the browser runs without background throttling).
  asio::awaitable<std::expected<void, std::string>> show();
  asio::awaitable<std::expected<void, std::string>> hide();
  // Brings the window to the front (showing it first when hidden).
  asio::awaitable<std::expected<void, std::string>> focus();
  // The title-bar buttons. A hidden window stays hidden: minimising it does
  // nothing, and maximising it waits until it is shown.
  asio::awaitable<std::expected<void, std::string>> minimize();
  asio::awaitable<std::expected<void, std::string>> toggle_maximize();
  asio::awaitable<std::expected<bool, std::string>> is_maximized();
  asio::awaitable<std::expected<void, std::string>> set_bounds(WindowBounds bounds);
  asio::awaitable<std::expected<WindowBounds, std::string>> bounds();
  asio::awaitable<std::expected<void, std::string>> close();

  asio::awaitable<std::expected<void, std::string>> navigate(const std::string& url);
  // Runs `expression` in the page and returns its value (by value; promises
  // awaited when `await_promise`). A thrown exception is an error with its text.
  asio::awaitable<std::expected<boost::json::value, std::string>> evaluate(
      const std::string& expression, bool await_promise = false);
  // The visible page as PNG bytes.
  asio::awaitable<std::expected<std::string, std::string>> capture_screenshot();
  // Adds a script for every new document; returns its identifier.
  asio::awaitable<std::expected<std::string, std::string>> add_script_on_new_document(
      const std::string& source);
  asio::awaitable<std::expected<void, std::string>> handle_javascript_dialog(
      bool accept, std::optional<std::string> prompt_text = std::nullopt);
  // The page as PDF bytes; `options` are Page.printToPDF's parameters.
  asio::awaitable<std::expected<std::string, std::string>> print_to_pdf(
      boost::json::object options = {});
  // Any other call on this window's session.
  asio::awaitable<CdpResult> call(std::string method, boost::json::object params = {},
                                  std::chrono::milliseconds timeout = kDefaultCdpCallTimeout);

 private:
  friend class WebViewHost;
  WebViewWindow(WebViewHost& host, std::string label, std::string target_id,
                std::string session_id);
  asio::awaitable<std::expected<int, std::string>> window_id();
  asio::awaitable<CdpResult> browser_call(std::string method, boost::json::object params);

  WebViewHost& host_;
  std::string label_;
  std::string target_id_;
  std::string session_id_;
  bool visible_ = true;
  bool closed_ = false;
  // Where a hidden window goes back to when shown.
  std::optional<WindowBounds> restore_bounds_;
  // A hidden window asked to be maximised comes back maximised.
  bool restore_maximized_ = false;
};

// The UI browser: one Chromium process with its own profile, started on the
// first window and driven over --remote-debugging-pipe. The first window is
// the app window the browser opens at start (--app, or the first page when
// headless); later windows are new browser windows made by
// Target.createTarget. Each window opens a blank page first, gets its init
// scripts, then navigates to its URL, so the scripts see every document.
//
// Not thread-safe: use it from coroutines on executor() (a strand).
class WebViewHost {
 public:
  using EventHandler = std::function<void(const WindowEvent&)>;
  // Told of the address a page of ours opened in a new window (a link with a
  // target, window.open): the host closes that window at once, the address
  // belongs to the user's own browser.
  using PopupHandler = std::function<void(const std::string& url)>;

  WebViewHost(asio::any_io_executor executor, BrowserLaunchOptions options);
  ~WebViewHost();
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;

  asio::any_io_executor executor() const { return strand_; }
  void set_event_handler(EventHandler handler) { on_event_ = std::move(handler); }
  void set_popup_handler(PopupHandler handler) { on_popup_ = std::move(handler); }

  // Creates a window (starting the browser on the first one). Fails when the
  // label is taken, the browser cannot start, or a DevTools call fails.
  asio::awaitable<std::expected<std::shared_ptr<WebViewWindow>, std::string>> create_window(
      WindowSpec spec);
  std::shared_ptr<WebViewWindow> find_window(std::string_view label) const;
  // Labels of the open windows, sorted byte-wise.
  std::vector<std::string> window_labels() const;

  bool browser_running() const { return connection_ && connection_->is_open(); }
  bool headless() const { return headless_; }
  std::optional<pid_t> browser_pid() const;
  // The DevTools connection, for calls this interface does not cover.
  std::shared_ptr<CdpConnection> connection() const { return connection_; }

  // Closes the browser (Browser.close), waits up to `grace` for it to end,
  // then kills its process group. Windows are gone afterwards.
  asio::awaitable<void> shutdown(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  friend class WebViewWindow;
  std::expected<void, std::string> start_browser_process(const WindowSpec& first);
  // Starts the browser; returns the target id of the window it opened.
  asio::awaitable<std::expected<std::string, std::string>> launch_browser(const WindowSpec& first);
  asio::awaitable<std::expected<std::shared_ptr<WebViewWindow>, std::string>> attach_window(
      const WindowSpec& spec, std::string target_id, bool launched_hidden);
  void on_cdp_event(const CdpEvent& event);
  // A page target opened by one of our windows: closed, its address handed
  // to the popup handler once it has one.
  void on_target_info(const boost::json::object& info);
  void on_connection_closed(const std::string& reason);
  void emit(WindowEvent event);
  void forget_window(const std::string& target_id, WindowEvent::Kind kind,
                     boost::json::object details);

  asio::strand<asio::any_io_executor> strand_;
  BrowserLaunchOptions options_;
  bool headless_ = false;
  std::optional<process::ChildProcess> browser_;
  std::shared_ptr<CdpConnection> connection_;
  // Open windows by target id; the label index is derived.
  std::map<std::string, std::shared_ptr<WebViewWindow>> windows_;
  EventHandler on_event_;
  PopupHandler on_popup_;
  // Popups already closed, so a later change of theirs is not handled twice.
  std::set<std::string> closed_popups_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zazava::platform
