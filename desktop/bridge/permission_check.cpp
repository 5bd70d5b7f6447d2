#include "desktop/bridge/permission_check.h"

#include "desktop/bridge/command_catalogue.h"

#include <fmt/format.h>

namespace zazava::bridge {

bool is_app_window_label(std::string_view label) noexcept {
  return label == kMainWindowLabel || label == kDynamicIslandLabel ||
         label.starts_with(kDetachedTabLabelPrefix);
}

bool is_chat_window_label(std::string_view label) noexcept {
  return label == kMainWindowLabel || label.starts_with(kDetachedTabLabelPrefix);
}

bool is_browser_host_label(std::string_view label) noexcept {
  return label.starts_with(kBrowserHostLabelPrefix);
}

bool is_web_origin(std::string_view origin) noexcept {
  std::string_view rest;
  if (origin.starts_with("http://")) {
    rest = origin.substr(7);
  } else if (origin.starts_with("https://")) {
    rest = origin.substr(8);
  } else {
    return false;
  }
  return !rest.empty() && rest.find('/') == std::string_view::npos;
}

bool is_call_allowed(std::string_view command, const CallerWindow& caller) {
  if (is_browser_host_label(caller.webview_label) || is_browser_host_label(caller.window_label)) {
    return command == kBrowserPageEventCommand &&
           (caller.is_app_origin || is_web_origin(caller.origin));
  }
  if (!caller.is_app_origin || !is_app_window_label(caller.window_label)) return false;
  if (command.starts_with(kPluginCommandPrefix)) return is_granted_plugin_command(command);
  const CommandSpec* spec = find_command(command);
  return spec != nullptr && spec->access != Access::nobody;
}

std::string not_allowed_text(std::string_view command) {
  return fmt::format("Command {} not allowed by ACL", command);
}

}  // namespace zazava::bridge
