// Cost of reading and writing the 75-field settings record with the record
// codec beside the same work in plain Boost.JSON (parse to a tree, then pick
// the members; build a tree, then serialise). The ratio is the codec's
// overhead on the record that every settings change and start-up reads and
// writes. The plain versions check nothing beyond what Boost.JSON's
// accessors check, so they are the cheaper bound. The plain versions run
// first; the codec's report ratio_to_boost_json_read / _write.
//
//   build-release/bench/settings_codec_bench
#include <benchmark/benchmark.h>

#include "bench/reference_ratio.h"

#include <boost/json.hpp>

#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/tests/settings_samples.h"

namespace {

using zazava::settings::AppSettings;
namespace bj = boost::json;

const AppSettings& sample() {
  static const AppSettings settings = zazava::settings::testing::every_field_set();
  return settings;
}

const std::string& sample_text() {
  static const std::string text = zazava::settings::app_settings_to_json(sample());
  return text;
}

// --- plain Boost.JSON --------------------------------------------------------

struct Reader {
  const bj::object& o;

  const bj::value* at(std::string_view key) const { return o.if_contains(key); }
  void text(std::string_view key, std::string& out) const {
    if (const auto* v = at(key)) out = v->as_string();
  }
  void text(std::string_view key, std::optional<std::string>& out) const {
    if (const auto* v = at(key))
      out = v->is_null() ? std::nullopt : std::optional<std::string>(v->as_string());
  }
  void flag(std::string_view key, bool& out) const {
    if (const auto* v = at(key)) out = v->as_bool();
  }
  void number(std::string_view key, double& out) const {
    if (const auto* v = at(key)) out = v->to_number<double>();
  }
  void number(std::string_view key, std::optional<double>& out) const {
    if (const auto* v = at(key))
      out = v->is_null() ? std::nullopt : std::optional(v->to_number<double>());
  }
  template <class U>
  void integer(std::string_view key, U& out) const {
    if (const auto* v = at(key)) out = v->to_number<U>();
  }
  template <class U>
  void integer(std::string_view key, std::optional<U>& out) const {
    if (const auto* v = at(key))
      out = v->is_null() ? std::nullopt : std::optional(v->to_number<U>());
  }
  void texts(std::string_view key, std::vector<std::string>& out) const {
    if (const auto* v = at(key)) {
      for (const auto& e : v->as_array())
        out.emplace_back(e.as_string());
    }
  }
};

AppSettings read_with_boost(std::string_view text) {
  const auto root = bj::parse(text);
  const Reader r{root.as_object()};
  AppSettings s;
  r.text("codexBin", s.codex_bin);
  r.text("defaultProfileId", s.default_profile_id);
  if (const auto* v = r.at("providerProfiles")) {
    for (const auto& e : v->as_array()) {
      const Reader p{e.as_object()};
      zazava::settings::ProviderProfile profile;
      p.text("id", profile.id);
      p.text("label", profile.label);
      p.text("description", profile.description);
      p.text("launcherName", profile.launcher_name);
      p.text("sourcePath", profile.source_path);
      p.text("runtimeModelProvider", profile.runtime_model_provider);
      p.text("linkedModelProvider", profile.linked_model_provider);
      p.text("model", profile.model);
      p.text("reasoningEffort", profile.reasoning_effort);
      p.texts("configArgs", profile.config_args);
      s.provider_profiles.push_back(std::move(profile));
    }
  }
  r.text("appLanguage", s.app_language);
  r.text("appTheme", s.app_theme);
  r.text("appAccentColor", s.app_accent_color);
  r.number("appZoomScale", s.app_zoom_scale);
  r.text("homeLayoutMode", s.home_layout_mode);
  r.flag("skinEnabled", s.skin_enabled);
  r.text("activeSkinId", s.active_skin_id);
  if (const auto* v = r.at("starfield")) {
    const Reader f{v->as_object()};
    f.flag("homeEnabled", s.starfield.home_enabled);
    f.flag("chatEnabled", s.starfield.chat_enabled);
    f.number("spacing", s.starfield.spacing);
    f.number("brightness", s.starfield.brightness);
    f.number("starSize", s.starfield.star_size);
    f.flag("twinkleEnabled", s.starfield.twinkle_enabled);
    f.number("twinkleDensity", s.starfield.twinkle_density);
    f.number("twinkleSpeed", s.starfield.twinkle_speed);
    f.number("twinkleIntensity", s.starfield.twinkle_intensity);
  }
  r.text("composerSendBehavior", s.composer_send_behavior);
  r.flag("composerActionShortcutPhysicalKeys", s.composer_action_shortcut_physical_keys);
  r.text("queueEditLatestHotkey", s.queue_edit_latest_hotkey);
  r.text("queueSendFirstHotkey", s.queue_send_first_hotkey);
  if (const auto* v = r.at("statusPanelCards")) {
    for (const auto& e : v->as_array()) {
      const Reader c{e.as_object()};
      zazava::settings::StatusPanelCardPreference card;
      c.text("id", card.id);
      c.flag("enabled", card.enabled);
      s.status_panel_cards.push_back(std::move(card));
    }
  }
  r.texts("rightPanelTabOrder", s.right_panel_tab_order);
  if (const auto* v = r.at("experimentalKestorQuota")) {
    const Reader q{v->as_object()};
    q.flag("enabled", s.experimental_kestor_quota.enabled);
    q.flag("showExpired", s.experimental_kestor_quota.show_expired);
    if (const auto* keys = q.at("keys")) {
      for (const auto& e : keys->as_array()) {
        const Reader k{e.as_object()};
        zazava::settings::ExperimentalKestorQuotaKey key;
        k.text("id", key.id);
        k.text("label", key.label);
        k.text("apiKey", key.api_key);
        k.flag("enabled", key.enabled);
        s.experimental_kestor_quota.keys.push_back(std::move(key));
      }
    }
  }
  r.flag("notificationSoundsEnabled", s.notification_sounds_enabled);
  r.text("notificationSoundAiReplyId", s.notification_sound_ai_reply_id);
  r.number("notificationSoundAiReplyVolume", s.notification_sound_ai_reply_volume);
  r.flag("tabCompletionBadgeEnabled", s.tab_completion_badge_enabled);
  r.flag("tabCompletionToastEnabled", s.tab_completion_toast_enabled);
  r.flag("tabCompletionSystemNotificationEnabled", s.tab_completion_system_notification_enabled);
  r.flag("rememberOpenTabs", s.remember_open_tabs);
  r.flag("wrapTabs", s.wrap_tabs);
  r.flag("autoInterruptStalledTurnsEnabled", s.auto_interrupt_stalled_turns_enabled);
  r.flag("preventSystemSleepWhileThreadsRunning", s.prevent_system_sleep_while_threads_running);
  r.text("defaultThreadAccessMode", s.default_thread_access_mode);
  r.flag("rememberDetachedWindowDesktopOnWindows", s.remember_detached_window_desktop_on_windows);
  r.flag("windowsExplorerContextMenuEnabled", s.windows_explorer_context_menu_enabled);
  r.flag("restoreUnsentInputOnSendFailure", s.restore_unsent_input_on_send_failure);
  r.flag("browserExtensionsEnabled", s.browser_extensions_enabled);
  r.integer("browserRemoteDebuggingPort", s.browser_remote_debugging_port);
  r.flag("minimizeToTrayOnClose", s.minimize_to_tray_on_close);
  r.flag("dynamicIslandEnabled", s.dynamic_island_enabled);
  r.flag("dynamicIslandLiveActivityEnabled", s.dynamic_island_live_activity_enabled);
  r.text("dynamicIslandIdleBehavior", s.dynamic_island_idle_behavior);
  r.flag("dynamicIslandHotspotClickExpand", s.dynamic_island_hotspot_click_expand);
  r.flag("dynamicIslandCompactClickShowsMonitor", s.dynamic_island_compact_click_shows_monitor);
  r.flag("dynamicIslandJumpClickCollapses", s.dynamic_island_jump_click_collapses);
  r.number("dynamicIslandWindowOpacity", s.dynamic_island_window_opacity);
  r.number("dynamicIslandCompactOpacity", s.dynamic_island_compact_opacity);
  r.flag("dynamicIslandRememberPositionPerMonitor", s.dynamic_island_remember_position_per_monitor);
  if (const auto* v = r.at("dynamicIslandPositionXByMonitor")) {
    for (const auto& m : v->as_object())
      s.dynamic_island_position_x_by_monitor[std::string(m.key())] = m.value().to_number<double>();
  }
  r.text("dynamicIslandLastMonitorKey", s.dynamic_island_last_monitor_key);
  r.text("codexPetId", s.codex_pet_id);
  r.flag("codexPetWebviewEnabled", s.codex_pet_webview_enabled);
  r.text("assistantProviderId", s.assistant_provider_id);
  r.text("assistantSupplierId", s.assistant_supplier_id);
  r.text("assistantModelId", s.assistant_model_id);
  r.text("terminalRuntimeMode", s.terminal_runtime_mode);
  r.text("nativeVoiceAsrModel", s.native_voice_asr_model);
  r.number("voiceInputStartSoundVolume", s.voice_input_start_sound_volume);
  r.number("voiceInputEndSoundVolume", s.voice_input_end_sound_volume);
  r.text("voiceInputHotkey", s.voice_input_hotkey);
  r.flag("voiceInputAiCorrectionEnabled", s.voice_input_ai_correction_enabled);
  r.text("voiceInputAiProviderId", s.voice_input_ai_provider_id);
  r.text("voiceInputAiSupplierId", s.voice_input_ai_supplier_id);
  r.text("voiceInputAiModelId", s.voice_input_ai_model_id);
  r.text("voiceInputAiCorrectionPrompt", s.voice_input_ai_correction_prompt);
  r.text("codexBaseInstructionsOverride", s.codex_base_instructions_override);
  r.text("codexVantorInstructions", s.codex_vantor_instructions);
  r.text("codexDeveloperInstructionsOverride", s.codex_developer_instructions_override);
  r.flag("accountGatewayDefaultForNewThreads", s.account_gateway_default_for_new_threads);
  r.flag("mobileGatewayEnabled", s.mobile_gateway_enabled);
  r.flag("mobileGatewayLanEnabled", s.mobile_gateway_lan_enabled);
  r.flag("mobileGatewayLanPreferenceInitialized", s.mobile_gateway_lan_preference_initialized);
  r.integer("mobileGatewayLanPort", s.mobile_gateway_lan_port);
  r.text("mobileGatewayRelayEndpoint", s.mobile_gateway_relay_endpoint);
  r.integer("onboardingVersion", s.onboarding_version);
  r.integer("firstProjectPromptVersion", s.first_project_prompt_version);
  r.texts("gettingStartedCompletedItems", s.getting_started_completed_items);
  r.flag("telemetryEnabled", s.telemetry_enabled);
  r.text("sentryDsn", s.sentry_dsn);
  return s;
}

bj::value optional_text(const std::optional<std::string>& v) {
  return v ? bj::value(*v) : bj::value(nullptr);
}
bj::value optional_number(const std::optional<double>& v) {
  return v ? bj::value(*v) : bj::value(nullptr);
}
bj::array texts(const std::vector<std::string>& v) {
  bj::array out;
  for (const auto& e : v)
    out.emplace_back(e);
  return out;
}

std::string write_with_boost(const AppSettings& s) {
  bj::object o;
  o["codexBin"] = optional_text(s.codex_bin);
  o["defaultProfileId"] = optional_text(s.default_profile_id);
  bj::array profiles;
  for (const auto& p : s.provider_profiles) {
    profiles.emplace_back(
        bj::object{{"id", p.id},
                   {"label", p.label},
                   {"description", optional_text(p.description)},
                   {"launcherName", optional_text(p.launcher_name)},
                   {"sourcePath", optional_text(p.source_path)},
                   {"runtimeModelProvider", optional_text(p.runtime_model_provider)},
                   {"linkedModelProvider", optional_text(p.linked_model_provider)},
                   {"model", optional_text(p.model)},
                   {"reasoningEffort", optional_text(p.reasoning_effort)},
                   {"configArgs", texts(p.config_args)}});
  }
  o["providerProfiles"] = std::move(profiles);
  o["appLanguage"] = s.app_language;
  o["appTheme"] = s.app_theme;
  o["appAccentColor"] = s.app_accent_color;
  o["appZoomScale"] = s.app_zoom_scale;
  o["homeLayoutMode"] = s.home_layout_mode;
  o["skinEnabled"] = s.skin_enabled;
  o["activeSkinId"] = optional_text(s.active_skin_id);
  const auto& f = s.starfield;
  o["starfield"] = bj::object{{"homeEnabled", f.home_enabled},
                              {"chatEnabled", f.chat_enabled},
                              {"spacing", f.spacing},
                              {"brightness", f.brightness},
                              {"starSize", f.star_size},
                              {"twinkleEnabled", f.twinkle_enabled},
                              {"twinkleDensity", f.twinkle_density},
                              {"twinkleSpeed", f.twinkle_speed},
                              {"twinkleIntensity", f.twinkle_intensity}};
  o["composerSendBehavior"] = s.composer_send_behavior;
  o["composerActionShortcutPhysicalKeys"] = s.composer_action_shortcut_physical_keys;
  o["queueEditLatestHotkey"] = optional_text(s.queue_edit_latest_hotkey);
  o["queueSendFirstHotkey"] = optional_text(s.queue_send_first_hotkey);
  bj::array cards;
  for (const auto& c : s.status_panel_cards)
    cards.emplace_back(bj::object{{"id", c.id}, {"enabled", c.enabled}});
  o["statusPanelCards"] = std::move(cards);
  o["rightPanelTabOrder"] = texts(s.right_panel_tab_order);
  bj::array keys;
  for (const auto& k : s.experimental_kestor_quota.keys) {
    keys.emplace_back(bj::object{{"id", k.id},
                                 {"label", optional_text(k.label)},
                                 {"apiKey", k.api_key},
                                 {"enabled", k.enabled}});
  }
  o["experimentalKestorQuota"] =
      bj::object{{"enabled", s.experimental_kestor_quota.enabled},
                 {"showExpired", s.experimental_kestor_quota.show_expired},
                 {"keys", std::move(keys)}};
  o["notificationSoundsEnabled"] = s.notification_sounds_enabled;
  o["notificationSoundAiReplyId"] = optional_text(s.notification_sound_ai_reply_id);
  o["notificationSoundAiReplyVolume"] = optional_number(s.notification_sound_ai_reply_volume);
  o["tabCompletionBadgeEnabled"] = s.tab_completion_badge_enabled;
  o["tabCompletionToastEnabled"] = s.tab_completion_toast_enabled;
  o["tabCompletionSystemNotificationEnabled"] = s.tab_completion_system_notification_enabled;
  o["rememberOpenTabs"] = s.remember_open_tabs;
  o["wrapTabs"] = s.wrap_tabs;
  o["autoInterruptStalledTurnsEnabled"] = s.auto_interrupt_stalled_turns_enabled;
  o["preventSystemSleepWhileThreadsRunning"] = s.prevent_system_sleep_while_threads_running;
  o["defaultThreadAccessMode"] = s.default_thread_access_mode;
  o["rememberDetachedWindowDesktopOnWindows"] = s.remember_detached_window_desktop_on_windows;
  o["windowsExplorerContextMenuEnabled"] = s.windows_explorer_context_menu_enabled;
  o["restoreUnsentInputOnSendFailure"] = s.restore_unsent_input_on_send_failure;
  o["browserExtensionsEnabled"] = s.browser_extensions_enabled;
  o["browserRemoteDebuggingPort"] = s.browser_remote_debugging_port
                                        ? bj::value(*s.browser_remote_debugging_port)
                                        : bj::value(nullptr);
  o["minimizeToTrayOnClose"] = s.minimize_to_tray_on_close;
  o["dynamicIslandEnabled"] = s.dynamic_island_enabled;
  o["dynamicIslandLiveActivityEnabled"] = s.dynamic_island_live_activity_enabled;
  o["dynamicIslandIdleBehavior"] = s.dynamic_island_idle_behavior;
  o["dynamicIslandHotspotClickExpand"] = s.dynamic_island_hotspot_click_expand;
  o["dynamicIslandCompactClickShowsMonitor"] = s.dynamic_island_compact_click_shows_monitor;
  o["dynamicIslandJumpClickCollapses"] = s.dynamic_island_jump_click_collapses;
  o["dynamicIslandWindowOpacity"] = s.dynamic_island_window_opacity;
  o["dynamicIslandCompactOpacity"] = s.dynamic_island_compact_opacity;
  o["dynamicIslandRememberPositionPerMonitor"] = s.dynamic_island_remember_position_per_monitor;
  bj::object positions;
  for (const auto& [key, x] : s.dynamic_island_position_x_by_monitor)
    positions[key] = x;
  o["dynamicIslandPositionXByMonitor"] = std::move(positions);
  o["dynamicIslandLastMonitorKey"] = optional_text(s.dynamic_island_last_monitor_key);
  o["codexPetId"] = optional_text(s.codex_pet_id);
  o["codexPetWebviewEnabled"] = s.codex_pet_webview_enabled;
  o["assistantProviderId"] = optional_text(s.assistant_provider_id);
  o["assistantSupplierId"] = optional_text(s.assistant_supplier_id);
  o["assistantModelId"] = optional_text(s.assistant_model_id);
  o["terminalRuntimeMode"] = s.terminal_runtime_mode;
  o["nativeVoiceAsrModel"] = optional_text(s.native_voice_asr_model);
  o["voiceInputStartSoundVolume"] = optional_number(s.voice_input_start_sound_volume);
  o["voiceInputEndSoundVolume"] = optional_number(s.voice_input_end_sound_volume);
  o["voiceInputHotkey"] = optional_text(s.voice_input_hotkey);
  o["voiceInputAiCorrectionEnabled"] = s.voice_input_ai_correction_enabled;
  o["voiceInputAiProviderId"] = optional_text(s.voice_input_ai_provider_id);
  o["voiceInputAiSupplierId"] = optional_text(s.voice_input_ai_supplier_id);
  o["voiceInputAiModelId"] = optional_text(s.voice_input_ai_model_id);
  o["voiceInputAiCorrectionPrompt"] = optional_text(s.voice_input_ai_correction_prompt);
  o["codexBaseInstructionsOverride"] = optional_text(s.codex_base_instructions_override);
  o["codexVantorInstructions"] = optional_text(s.codex_vantor_instructions);
  o["codexDeveloperInstructionsOverride"] = optional_text(s.codex_developer_instructions_override);
  o["accountGatewayDefaultForNewThreads"] = s.account_gateway_default_for_new_threads;
  o["mobileGatewayEnabled"] = s.mobile_gateway_enabled;
  o["mobileGatewayLanEnabled"] = s.mobile_gateway_lan_enabled;
  o["mobileGatewayLanPreferenceInitialized"] = s.mobile_gateway_lan_preference_initialized;
  o["mobileGatewayLanPort"] = s.mobile_gateway_lan_port;
  o["mobileGatewayRelayEndpoint"] = s.mobile_gateway_relay_endpoint;
  o["onboardingVersion"] = s.onboarding_version;
  o["firstProjectPromptVersion"] = s.first_project_prompt_version;
  o["gettingStartedCompletedItems"] = texts(s.getting_started_completed_items);
  o["telemetryEnabled"] = s.telemetry_enabled;
  o["sentryDsn"] = optional_text(s.sentry_dsn);
  return bj::serialize(o);
}

void BM_ReadSettings_Codec(benchmark::State& state) {
  const auto& text = sample_text();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(zazava::settings::read_app_settings_json(text));
  zazava::bench::report_ratio(state, "boost_json_read", zazava::bench::per_iteration(state, clock));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadSettings_BoostJson(benchmark::State& state) {
  const auto& text = sample_text();
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(read_with_boost(text));
  zazava::bench::keep_reference("boost_json_read", zazava::bench::per_iteration(state, clock));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteSettings_Codec(benchmark::State& state) {
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(zazava::settings::app_settings_to_json(sample()));
  zazava::bench::report_ratio(state, "boost_json_write",
                              zazava::bench::per_iteration(state, clock));
}

void BM_WriteSettings_BoostJson(benchmark::State& state) {
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(write_with_boost(sample()));
  zazava::bench::keep_reference("boost_json_write", zazava::bench::per_iteration(state, clock));
}

// The plain reader must see the same record, or the comparison is moot.
void BM_ReadSettings_BoostJsonAgrees(benchmark::State& state) {
  const bool same = read_with_boost(sample_text()) == sample();
  for (auto _ : state)
    benchmark::DoNotOptimize(same);
  if (!same) state.SkipWithError("plain Boost.JSON reader disagrees with the codec");
}

BENCHMARK(BM_ReadSettings_BoostJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSettings_Codec)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSettings_BoostJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSettings_Codec)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSettings_BoostJsonAgrees)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
