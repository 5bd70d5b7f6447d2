#pragma once

// The shell plug-in commands the front end sends, on the platform layer:
//
//   plugin:log|log                 {level, message}  a line of the web-view log
//   plugin:window|show, hide, close, minimize, toggle_maximize,
//     internal_toggle_maximize, is_maximized, is_visible, start_dragging
//                                  {label}           the window of that label
//                                                    (the caller's by default)
//   plugin:webview|set_webview_zoom {value}          the caller's page zoom
//   plugin:dialog|open, save       {options}         file and folder dialogs
//   plugin:opener|open_url         {url}             http, https and mailto only
//   plugin:opener|open_path, reveal_item_in_dir
//                                  {path}            an existing absolute path
//   plugin:notification|is_permission_granted, request_permission, notify
//                                  {options:{title, body}}
//   plugin:process|exit {code}, restart              the ordered exit
//
// The event plug-in belongs to the bridge itself. start_dragging does
// nothing: the windows keep the window manager's own frame, which drags them.

#include <filesystem>
#include <functional>

#include <boost/asio/thread_pool.hpp>

#include "desktop/bridge/command_registry.h"
#include "desktop/platform/shell_integration.h"
#include "desktop/platform/web_view_host.h"

namespace zazava::app {

inline constexpr std::string_view kWebViewLogTarget = "webview";

struct ShellPluginTargets {
  platform::WebViewHost& web_views;
  // Null where no dialog program is available to the desktop.
  platform::Dialogs* dialogs = nullptr;
  boost::asio::thread_pool& blocking;
  // Told of each path the user picks in a save dialog or a folder dialog
  // (where generated images may then be saved).
  std::function<void(const std::filesystem::path&, bool is_folder)> on_chosen;
  // Null where the desktop has none of these (commands then fail).
  platform::Opener* opener = nullptr;
  platform::Notifier* notifications = nullptr;
  platform::ProcessControl* process_control = nullptr;
};

// Everything in `targets` outlives the registry's use.
void register_shell_plugin_commands(bridge::CommandRegistry& registry, ShellPluginTargets targets);

// What the opener may hand to the user's programs: a web or mail address
// or phone address (never a file: or program-launching scheme), or an existing absolute path
// without control characters. The error says why not.
std::expected<std::string, std::string> checked_external_url(std::string_view url);
std::expected<std::filesystem::path, std::string> checked_local_path(std::string_view path);
// What open_path may hand over: a checked local path that names a folder or
// a plain file that the opener would not run (no executable file, no desktop
// launcher). Agent replies link to paths: they are outside input.
std::expected<std::filesystem::path, std::string> checked_openable_path(std::string_view path);

// The CSS zoom of a page as the script that applies it; none for a value
// that is not a finite number above 0.
std::optional<std::string> page_zoom_script(double value);

}  // namespace zazava::app
