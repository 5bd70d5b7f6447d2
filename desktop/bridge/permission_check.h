#pragma once

// The windows' permission set: which window, web view and page origin may
// call which command. Checked for every call before it reaches a command.

#include "desktop/bridge/invocation.h"

#include <string>
#include <string_view>

namespace zazava::bridge {

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kDynamicIslandLabel = "dynamic-island";
inline constexpr std::string_view kDetachedTabLabelPrefix = "detached-tab-";
inline constexpr std::string_view kBrowserHostLabelPrefix = "browser-host::";
inline constexpr std::string_view kBrowserPageEventCommand = "browser_host_page_event";

// "main", "dynamic-island" and every "detached-tab-*".
bool is_app_window_label(std::string_view label) noexcept;
// "main" and every "detached-tab-*": the windows that show chats.
bool is_chat_window_label(std::string_view label) noexcept;
// Web views of the built-in browser: "browser-host::*".
bool is_browser_host_label(std::string_view label) noexcept;
// "http://host[:port]" or "https://host[:port]".
bool is_web_origin(std::string_view origin) noexcept;

// Whether `caller` may call `command` (a catalogue name or a plug-in key).
// The built-in browser's web views may call browser_host_page_event and
// nothing else, from any HTTP(S) page; the application windows may call every
// granted command, from the application's own pages only.
bool is_call_allowed(std::string_view command, const CallerWindow& caller);

std::string not_allowed_text(std::string_view command);

}  // namespace zazava::bridge
