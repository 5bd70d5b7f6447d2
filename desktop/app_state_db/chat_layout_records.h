#pragma once

// The remembered chat tabs (document persisted_chat_tabs) and window layout
// (document window_layout), owned by the windows and tabs subsystem; also the
// payload members of the chat-layout event. Their JSON form is fixed here.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/sorted_json_value.h"

namespace zazava::app_state {

inline constexpr std::string_view kMainWindowLabel = "main";

struct PersistedChatTab {
  std::string id;
  std::string workspace_id;
  std::string workspace_name;
  std::string workspace_path;
  std::optional<std::string> thread_id;
  std::optional<std::string> thread_bootstrap_thread_id;
  std::string profile_id;
  std::optional<std::string> supplier_id;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> service_tier;
  std::string host_window_id{kMainWindowLabel};
  std::string window_mode{kMainWindowLabel};
  std::string label;
  std::optional<std::string> access_mode;
  std::optional<std::string> draft;
  std::optional<std::vector<boost::json::value>> draft_elements;
  std::optional<double> message_scroll_top;  // non-finite values are written as null
  std::optional<double> sidebar_scroll_top;
  std::optional<std::string> terminal_runtime_mode_override;
  std::optional<std::string> browser_current_url;
  bool browser_audio_muted = false;
  bool browser_shared_with_side_chats = false;
  std::vector<boost::json::value> message_queue;
  bool queue_auto_drain_paused = false;
  std::optional<std::string> tab_color;

  bool operator==(const PersistedChatTab&) const = default;
};

struct PersistedChatTabsState {
  std::optional<std::string> active_tab_id;
  std::vector<PersistedChatTab> tabs;
  std::uint64_t updated_at = 0;

  bool operator==(const PersistedChatTabsState&) const = default;
};

struct WindowBounds {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;

  bool operator==(const WindowBounds&) const = default;
};

struct WindowLayoutEntry {
  std::string id;
  std::string kind;
  std::optional<std::string> tab_id;
  std::string state;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::optional<std::string> title;
  std::optional<std::string> virtual_desktop_id;
  bool maximized = false;
  WindowBounds bounds;

  bool operator==(const WindowLayoutEntry&) const = default;
};

struct WindowLayoutStore {
  std::uint64_t version = 0;
  std::vector<WindowLayoutEntry> windows;

  bool operator==(const WindowLayoutStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::PersistedChatTab> {
  using R = zazava::app_state::PersistedChatTab;
  using Values = std::vector<boost::json::value>;
  static constexpr std::string_view name = "PersistedChatTab";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("workspaceId", &R::workspace_id).required(),
      field("workspaceName", &R::workspace_name).required(),
      field("workspacePath", &R::workspace_path).required(),
      field("threadId", &R::thread_id),
      field("threadBootstrapThreadId", &R::thread_bootstrap_thread_id),
      field("profileId", &R::profile_id).required(),
      field("supplierId", &R::supplier_id),
      field("realProviderOverride", &R::real_provider_override),
      field("serviceTier", &R::service_tier),
      field("hostWindowId", &R::host_window_id),
      field("windowMode", &R::window_mode),
      field("label", &R::label).required(),
      field("accessMode", &R::access_mode),
      field("draft", &R::draft),
      field<zazava::app_state::SortedJsonValue<std::optional<Values>>>("draftElements",
                                                                       &R::draft_elements),
      field("messageScrollTop", &R::message_scroll_top),
      field("sidebarScrollTop", &R::sidebar_scroll_top),
      field("terminalRuntimeModeOverride", &R::terminal_runtime_mode_override),
      field("browserCurrentUrl", &R::browser_current_url),
      field("browserAudioMuted", &R::browser_audio_muted),
      field("browserSharedWithSideChats", &R::browser_shared_with_side_chats),
      field<zazava::app_state::SortedJsonValue<Values>>("messageQueue", &R::message_queue),
      field("queueAutoDrainPaused", &R::queue_auto_drain_paused),
      field("tabColor", &R::tab_color),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::PersistedChatTabsState> {
  using R = zazava::app_state::PersistedChatTabsState;
  static constexpr std::string_view name = "PersistedChatTabsState";
  static constexpr auto fields =
      std::tuple{field("activeTabId", &R::active_tab_id), field("tabs", &R::tabs),
                 field("updatedAt", &R::updated_at)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WindowBounds> {
  using R = zazava::app_state::WindowBounds;
  static constexpr std::string_view name = "WindowBounds";
  static constexpr auto fields = std::tuple{field("x", &R::x), field("y", &R::y),
                                            field("width", &R::width), field("height", &R::height)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WindowLayoutEntry> {
  using R = zazava::app_state::WindowLayoutEntry;
  static constexpr std::string_view name = "WindowLayoutEntry";
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("kind", &R::kind).required(),
      field("tabId", &R::tab_id),
      field("state", &R::state).required(),
      field("createdAt", &R::created_at).required(),
      field("updatedAt", &R::updated_at).required(),
      field("title", &R::title),
      field("virtualDesktopId", &R::virtual_desktop_id),
      field("maximized", &R::maximized),
      field("bounds", &R::bounds),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WindowLayoutStore> {
  using R = zazava::app_state::WindowLayoutStore;
  static constexpr std::string_view name = "WindowLayoutStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("windows", &R::windows)};
};
