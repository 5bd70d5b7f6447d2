#pragma once

// AppSettings: the program's settings record, 75 fields. Its JSON form is an
// object with one camelCase key per field, written in the order declared
// here (also the order of the positional array form). The member initialisers
// are the values a field takes when its key is absent from a stored or
// received object; default_app_settings() differs from them in one field.
//
// The record holds values as read: nothing here trims, clamps or checks them
// (normalize_app_settings does, for records the front end sends).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "desktop/settings/provider_profile.h"
#include "desktop/settings/settings_sub_records.h"

namespace zazava::settings {

// The wss:// origin of the relay service through which phones reach the
// desktop when they are not on the same network. A deployment setting.
inline constexpr std::string_view kDefaultRelayEndpoint = "wss://relay.zazava.ai";

inline constexpr std::string_view kDefaultAppLanguage = "system";
inline constexpr std::string_view kDefaultAppTheme = "system";
inline constexpr std::string_view kDefaultAppAccentColor = "blue";
inline constexpr std::string_view kDefaultHomeLayoutMode = "full";
inline constexpr std::string_view kDefaultComposerSendBehavior = "enter";
inline constexpr std::string_view kDefaultQueueEditLatestHotkey = "alt+up";
inline constexpr std::string_view kDefaultQueueSendFirstHotkey = "alt+shift+enter";
inline constexpr std::string_view kDefaultThreadAccessMode = "default";
inline constexpr std::string_view kDefaultDynamicIslandIdleBehavior = "autoCollapse";
inline constexpr std::string_view kDefaultTerminalRuntimeMode = "attached";
inline constexpr std::string_view kDefaultNativeVoiceAsrModel = "contextual";
inline constexpr std::string_view kDefaultVoiceInputHotkey = "F2";
inline constexpr double kDefaultVoiceSoundVolume = 0.28;
inline constexpr std::uint16_t kDefaultMobileGatewayLanPort = 6767;

struct AppSettings {
  // Agent and launch profiles.
  std::optional<std::string> codex_bin;
  std::optional<std::string> default_profile_id;
  std::vector<ProviderProfile> provider_profiles;

  // Look and layout.
  std::string app_language = std::string(kDefaultAppLanguage);
  std::string app_theme = std::string(kDefaultAppTheme);
  std::string app_accent_color = std::string(kDefaultAppAccentColor);
  double app_zoom_scale = 1.0;
  std::string home_layout_mode = std::string(kDefaultHomeLayoutMode);
  bool skin_enabled = false;
  std::optional<std::string> active_skin_id;
  StarfieldSettings starfield;

  // Composer and queue.
  std::string composer_send_behavior = std::string(kDefaultComposerSendBehavior);
  bool composer_action_shortcut_physical_keys = false;
  std::optional<std::string> queue_edit_latest_hotkey = std::string(kDefaultQueueEditLatestHotkey);
  std::optional<std::string> queue_send_first_hotkey = std::string(kDefaultQueueSendFirstHotkey);

  // Panels.
  std::vector<StatusPanelCardPreference> status_panel_cards;
  std::vector<std::string> right_panel_tab_order;
  ExperimentalKestorQuotaSettings experimental_kestor_quota;

  // Notifications and tabs.
  bool notification_sounds_enabled = false;
  std::optional<std::string> notification_sound_ai_reply_id;
  std::optional<double> notification_sound_ai_reply_volume;
  bool tab_completion_badge_enabled = true;
  bool tab_completion_toast_enabled = true;
  bool tab_completion_system_notification_enabled = true;
  bool remember_open_tabs = false;
  bool wrap_tabs = false;
  bool auto_interrupt_stalled_turns_enabled = false;
  bool prevent_system_sleep_while_threads_running = false;

  // Threads, windows and the built-in browser.
  std::string default_thread_access_mode = std::string(kDefaultThreadAccessMode);
  bool remember_detached_window_desktop_on_windows = false;
  bool windows_explorer_context_menu_enabled = false;
  bool restore_unsent_input_on_send_failure = true;
  bool browser_extensions_enabled = true;
  std::optional<std::uint16_t> browser_remote_debugging_port;
  bool minimize_to_tray_on_close = true;

  // Dynamic island.
  bool dynamic_island_enabled = false;
  bool dynamic_island_live_activity_enabled = true;
  std::string dynamic_island_idle_behavior = std::string(kDefaultDynamicIslandIdleBehavior);
  bool dynamic_island_hotspot_click_expand = true;
  bool dynamic_island_compact_click_shows_monitor = true;
  bool dynamic_island_jump_click_collapses = true;
  double dynamic_island_window_opacity = 1.0;
  double dynamic_island_compact_opacity = 0.96;
  bool dynamic_island_remember_position_per_monitor = true;
  std::map<std::string, double> dynamic_island_position_x_by_monitor;
  std::optional<std::string> dynamic_island_last_monitor_key;

  // Pet, assistant and terminals.
  std::optional<std::string> codex_pet_id;
  bool codex_pet_webview_enabled = true;
  std::optional<std::string> assistant_provider_id;
  std::optional<std::string> assistant_supplier_id;
  std::optional<std::string> assistant_model_id;
  std::string terminal_runtime_mode = std::string(kDefaultTerminalRuntimeMode);

  // Voice input.
  std::optional<std::string> native_voice_asr_model = std::string(kDefaultNativeVoiceAsrModel);
  std::optional<double> voice_input_start_sound_volume = kDefaultVoiceSoundVolume;
  std::optional<double> voice_input_end_sound_volume = kDefaultVoiceSoundVolume;
  std::optional<std::string> voice_input_hotkey = std::string(kDefaultVoiceInputHotkey);
  bool voice_input_ai_correction_enabled = false;
  std::optional<std::string> voice_input_ai_provider_id;
  std::optional<std::string> voice_input_ai_supplier_id;
  std::optional<std::string> voice_input_ai_model_id;
  std::optional<std::string> voice_input_ai_correction_prompt;

  // Instructions given to the agent.
  std::optional<std::string> codex_base_instructions_override;
  std::optional<std::string> codex_vantor_instructions;
  std::optional<std::string> codex_developer_instructions_override;

  // Account gateway and phones.
  bool account_gateway_default_for_new_threads = false;
  bool mobile_gateway_enabled = false;
  bool mobile_gateway_lan_enabled = true;
  // False when a stored record lacks the key (it predates the LAN switch);
  // default_app_settings() sets it. See apply_startup_corrections().
  bool mobile_gateway_lan_preference_initialized = false;
  std::uint16_t mobile_gateway_lan_port = kDefaultMobileGatewayLanPort;
  std::string mobile_gateway_relay_endpoint = std::string(kDefaultRelayEndpoint);

  // Onboarding and diagnostics.
  std::uint32_t onboarding_version = 0;
  std::uint32_t first_project_prompt_version = 0;
  std::vector<std::string> getting_started_completed_items;
  bool telemetry_enabled = true;
  std::optional<std::string> sentry_dsn;

  bool operator==(const AppSettings&) const = default;
};

inline constexpr std::size_t kAppSettingsFieldCount = 75;

// The record a new installation starts with, and what start-up uses when no
// stored record can be read: the absent-key values, except that the LAN
// preference counts as initialised.
AppSettings default_app_settings();

}  // namespace zazava::settings

template <>
struct zazava::json::RecordTraits<zazava::settings::AppSettings> {
  using A = zazava::settings::AppSettings;
  static constexpr std::string_view name = "AppSettings";
  static constexpr auto fields = std::tuple{
      field("codexBin", &A::codex_bin),
      field("defaultProfileId", &A::default_profile_id),
      field("providerProfiles", &A::provider_profiles),
      field("appLanguage", &A::app_language),
      field("appTheme", &A::app_theme),
      field("appAccentColor", &A::app_accent_color),
      field("appZoomScale", &A::app_zoom_scale),
      field("homeLayoutMode", &A::home_layout_mode),
      field("skinEnabled", &A::skin_enabled),
      field("activeSkinId", &A::active_skin_id),
      field("starfield", &A::starfield),
      field("composerSendBehavior", &A::composer_send_behavior),
      field("composerActionShortcutPhysicalKeys", &A::composer_action_shortcut_physical_keys),
      field("queueEditLatestHotkey", &A::queue_edit_latest_hotkey),
      field("queueSendFirstHotkey", &A::queue_send_first_hotkey),
      field("statusPanelCards", &A::status_panel_cards),
      field("rightPanelTabOrder", &A::right_panel_tab_order),
      field("experimentalKestorQuota", &A::experimental_kestor_quota),
      field("notificationSoundsEnabled", &A::notification_sounds_enabled),
      field("notificationSoundAiReplyId", &A::notification_sound_ai_reply_id),
      field("notificationSoundAiReplyVolume", &A::notification_sound_ai_reply_volume),
      field("tabCompletionBadgeEnabled", &A::tab_completion_badge_enabled),
      field("tabCompletionToastEnabled", &A::tab_completion_toast_enabled),
      field("tabCompletionSystemNotificationEnabled",
            &A::tab_completion_system_notification_enabled),
      field("rememberOpenTabs", &A::remember_open_tabs),
      field("wrapTabs", &A::wrap_tabs),
      field("autoInterruptStalledTurnsEnabled", &A::auto_interrupt_stalled_turns_enabled),
      field("preventSystemSleepWhileThreadsRunning",
            &A::prevent_system_sleep_while_threads_running),
      field("defaultThreadAccessMode", &A::default_thread_access_mode),
      field("rememberDetachedWindowDesktopOnWindows",
            &A::remember_detached_window_desktop_on_windows),
      field("windowsExplorerContextMenuEnabled", &A::windows_explorer_context_menu_enabled),
      field("restoreUnsentInputOnSendFailure", &A::restore_unsent_input_on_send_failure),
      field("browserExtensionsEnabled", &A::browser_extensions_enabled),
      field("browserRemoteDebuggingPort", &A::browser_remote_debugging_port),
      field("minimizeToTrayOnClose", &A::minimize_to_tray_on_close),
      field("dynamicIslandEnabled", &A::dynamic_island_enabled),
      field("dynamicIslandLiveActivityEnabled", &A::dynamic_island_live_activity_enabled),
      field("dynamicIslandIdleBehavior", &A::dynamic_island_idle_behavior),
      field("dynamicIslandHotspotClickExpand", &A::dynamic_island_hotspot_click_expand),
      field("dynamicIslandCompactClickShowsMonitor",
            &A::dynamic_island_compact_click_shows_monitor),
      field("dynamicIslandJumpClickCollapses", &A::dynamic_island_jump_click_collapses),
      field("dynamicIslandWindowOpacity", &A::dynamic_island_window_opacity),
      field("dynamicIslandCompactOpacity", &A::dynamic_island_compact_opacity),
      field("dynamicIslandRememberPositionPerMonitor",
            &A::dynamic_island_remember_position_per_monitor),
      field("dynamicIslandPositionXByMonitor", &A::dynamic_island_position_x_by_monitor),
      field("dynamicIslandLastMonitorKey", &A::dynamic_island_last_monitor_key),
      field("codexPetId", &A::codex_pet_id),
      field("codexPetWebviewEnabled", &A::codex_pet_webview_enabled),
      field("assistantProviderId", &A::assistant_provider_id),
      field("assistantSupplierId", &A::assistant_supplier_id),
      field("assistantModelId", &A::assistant_model_id),
      field("terminalRuntimeMode", &A::terminal_runtime_mode),
      field("nativeVoiceAsrModel", &A::native_voice_asr_model),
      field("voiceInputStartSoundVolume", &A::voice_input_start_sound_volume),
      field("voiceInputEndSoundVolume", &A::voice_input_end_sound_volume),
      field("voiceInputHotkey", &A::voice_input_hotkey),
      field("voiceInputAiCorrectionEnabled", &A::voice_input_ai_correction_enabled),
      field("voiceInputAiProviderId", &A::voice_input_ai_provider_id),
      field("voiceInputAiSupplierId", &A::voice_input_ai_supplier_id),
      field("voiceInputAiModelId", &A::voice_input_ai_model_id),
      field("voiceInputAiCorrectionPrompt", &A::voice_input_ai_correction_prompt),
      field("codexBaseInstructionsOverride", &A::codex_base_instructions_override),
      field("codexVantorInstructions", &A::codex_vantor_instructions),
      field("codexDeveloperInstructionsOverride", &A::codex_developer_instructions_override),
      field("accountGatewayDefaultForNewThreads", &A::account_gateway_default_for_new_threads),
      field("mobileGatewayEnabled", &A::mobile_gateway_enabled),
      field("mobileGatewayLanEnabled", &A::mobile_gateway_lan_enabled),
      field("mobileGatewayLanPreferenceInitialized", &A::mobile_gateway_lan_preference_initialized),
      field("mobileGatewayLanPort", &A::mobile_gateway_lan_port),
      field("mobileGatewayRelayEndpoint", &A::mobile_gateway_relay_endpoint),
      field("onboardingVersion", &A::onboarding_version),
      field("firstProjectPromptVersion", &A::first_project_prompt_version),
      field("gettingStartedCompletedItems", &A::getting_started_completed_items),
      field("telemetryEnabled", &A::telemetry_enabled),
      field("sentryDsn", &A::sentry_dsn)};
};

static_assert(zazava::json::detail::field_count<zazava::settings::AppSettings>() ==
              zazava::settings::kAppSettingsFieldCount);
