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
};

// Everything in `targets` outlives the registry's use.
void register_shell_plugin_commands(bridge::CommandRegistry& registry, ShellPluginTargets targets);

// The CSS zoom of a page as the script that applies it; none for a value
// that is not a finite number above 0.
std::optional<std::string> page_zoom_script(double value);

}  // namespace zazava::app
