#pragma once

#include "desktop/settings/app_settings.h"

namespace zazava::settings::testing {

// A record in which every one of the 75 fields differs from its absent-key
// value, with texts that need escaping and floats that need exponents.
inline AppSettings every_field_set() {
  AppSettings s;
  s.codex_bin = "/opt/codex/bin/codex";
  s.default_profile_id = "work";
  s.provider_profiles = {ProviderProfile{"work",
                                         "Work \"main\"",
                                         "desc",
                                         "launcher",
                                         "C:\\p\\x",
                                         "runtime",
                                         "linked",
                                         "gpt-5",
                                         "high",
                                         {"-c", "model=\"x\"", ""}},
                         ProviderProfile{"bare",
                                         "",
                                         std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         std::nullopt,
                                         {}}};
  s.app_language = "zh-CN";
  s.app_theme = "dark";
  s.app_accent_color = "rose";
  s.app_zoom_scale = 1.25;
  s.home_layout_mode = "compact";
  s.skin_enabled = true;
  s.active_skin_id = "skin-1";
  s.starfield = StarfieldSettings{false, true, 30.5, 0.5, 1.5, true, 0.2, 2.5, 1.75};
  s.composer_send_behavior = "ctrlEnter";
  s.composer_action_shortcut_physical_keys = true;
  s.queue_edit_latest_hotkey = "ctrl+alt+up";
  s.queue_send_first_hotkey = std::nullopt;
  s.status_panel_cards = {{"usage", true}, {"usage", false}};
  s.right_panel_tab_order = {"browser", "status"};
  s.experimental_kestor_quota = ExperimentalKestorQuotaSettings{
      true, true, {{"k1", "Label", "sk-secret", true}, {"k2", std::nullopt, "", false}}};
  s.notification_sounds_enabled = true;
  s.notification_sound_ai_reply_id = "chime";
  s.notification_sound_ai_reply_volume = 1e-7;
  s.tab_completion_badge_enabled = false;
  s.tab_completion_toast_enabled = false;
  s.tab_completion_system_notification_enabled = false;
  s.remember_open_tabs = true;
  s.wrap_tabs = true;
  s.auto_interrupt_stalled_turns_enabled = true;
  s.prevent_system_sleep_while_threads_running = true;
  s.default_thread_access_mode = "full-access";
  s.remember_detached_window_desktop_on_windows = true;
  s.windows_explorer_context_menu_enabled = true;
  s.restore_unsent_input_on_send_failure = false;
  s.browser_extensions_enabled = false;
  s.browser_remote_debugging_port = 9222;
  s.minimize_to_tray_on_close = false;
  s.dynamic_island_enabled = true;
  s.dynamic_island_live_activity_enabled = false;
  s.dynamic_island_idle_behavior = "pinned";
  s.dynamic_island_hotspot_click_expand = false;
  s.dynamic_island_compact_click_shows_monitor = false;
  s.dynamic_island_jump_click_collapses = false;
  s.dynamic_island_window_opacity = 0.5;
  s.dynamic_island_compact_opacity = 0.75;
  s.dynamic_island_remember_position_per_monitor = false;
  s.dynamic_island_position_x_by_monitor = {{"b", 2.0}, {"a", -1.5}, {"\u00e9cran", 1e16}};
  s.dynamic_island_last_monitor_key = "a";
  s.codex_pet_id = "cat";
  s.codex_pet_webview_enabled = false;
  s.assistant_provider_id = "p";
  s.assistant_supplier_id = "s";
  s.assistant_model_id = "m";
  s.terminal_runtime_mode = "detached";
  s.native_voice_asr_model = std::nullopt;
  s.voice_input_start_sound_volume = std::nullopt;
  s.voice_input_end_sound_volume = 0.5;
  s.voice_input_hotkey = "ctrl+f2";
  s.voice_input_ai_correction_enabled = true;
  s.voice_input_ai_provider_id = "vp";
  s.voice_input_ai_supplier_id = "vs";
  s.voice_input_ai_model_id = "vm";
  s.voice_input_ai_correction_prompt = "Fix \"this\"\\\n\t\x01/\u00e9";
  s.codex_base_instructions_override = "base";
  s.codex_vantor_instructions = "vantor";
  s.codex_developer_instructions_override = "dev";
  s.account_gateway_default_for_new_threads = true;
  s.mobile_gateway_enabled = true;
  s.mobile_gateway_lan_enabled = false;
  s.mobile_gateway_lan_preference_initialized = true;
  s.mobile_gateway_lan_port = 65535;
  s.mobile_gateway_relay_endpoint = "wss://relay.example:8443";
  s.onboarding_version = 4294967295u;
  s.first_project_prompt_version = 3;
  s.getting_started_completed_items = {"workspace", "codexCli"};
  s.telemetry_enabled = false;
  s.sentry_dsn = "https://key@sentry.example/1";
  return s;
}

}  // namespace zazava::settings::testing
