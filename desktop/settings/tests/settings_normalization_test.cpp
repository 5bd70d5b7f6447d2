#include "desktop/settings/settings_normalization.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "desktop/settings/tests/settings_samples.h"

namespace zazava::settings {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class Member, class Value>
AppSettings normalized_with(Member AppSettings::*member, Value value) {
  AppSettings settings;
  settings.*member = value;
  return normalize_app_settings(std::move(settings));
}

TEST(SettingsNormalizationTest, ClosedSetsCompareTrimmedAndLowerCasedWithFallbacks) {
  struct Case {
    std::string AppSettings::*member;
    std::string_view input;
    std::string_view expected;
  };
  const Case cases[] = {
      {&AppSettings::app_language, " ZH-cn ", "zh-CN"},
      {&AppSettings::app_language, "EN-us", "en-US"},
      {&AppSettings::app_language, "zh-TW", "system"},
      {&AppSettings::app_language, "en", "system"},
      {&AppSettings::app_language, "", "system"},
      {&AppSettings::app_theme, "Dark", "dark"},
      {&AppSettings::app_theme, "\u00a0light", "light"},
      {&AppSettings::app_theme, "auto", "system"},
      {&AppSettings::app_accent_color, " Terracotta ", "rose"},
      {&AppSettings::app_accent_color, "Fuchsia", "fuchsia"},
      {&AppSettings::app_accent_color, "gray", "blue"},
      {&AppSettings::home_layout_mode, "COMPACT", "compact"},
      {&AppSettings::home_layout_mode, "dense", "full"},
      {&AppSettings::terminal_runtime_mode, " Detached ", "detached"},
      {&AppSettings::terminal_runtime_mode, "attached", "attached"},
      {&AppSettings::terminal_runtime_mode, "", "auto"},
      {&AppSettings::default_thread_access_mode, " Read-Only", "read-only"},
      {&AppSettings::default_thread_access_mode, "FULL-ACCESS", "full-access"},
      {&AppSettings::default_thread_access_mode, "admin", "default"},
      // Compared exactly: the front end writes this one itself.
      {&AppSettings::dynamic_island_idle_behavior, "pinned", "pinned"},
      {&AppSettings::dynamic_island_idle_behavior, "Pinned", "autoCollapse"},
      {&AppSettings::dynamic_island_idle_behavior, " pinned", "autoCollapse"},
      {&AppSettings::composer_send_behavior, " Whatever ", " Whatever "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalized_with(c.member, std::string(c.input)).*c.member, c.expected) << c.input;
  }
}

TEST(SettingsNormalizationTest, NumbersSnapOrClampAndNonFiniteOnesAreReplaced) {
  const std::pair<double, double> zoom[] = {{0.0, 0.75}, {-1.0, 0.75}, {0.78, 0.8},     {0.95, 0.9},
                                            {1.05, 1.0}, {1.2, 1.25},  {1.375, 1.25},   {1.9, 2.0},
                                            {3.0, 2.0},  {kNaN, 1.0},  {kInfinity, 1.0}};
  for (const auto& [input, expected] : zoom)
    EXPECT_EQ(normalized_with(&AppSettings::app_zoom_scale, input).app_zoom_scale, expected)
        << input;

  AppSettings settings;
  settings.starfield.spacing = 100;
  settings.starfield.brightness = kNaN;
  settings.starfield.twinkle_density = 0.5;
  settings.starfield.star_size = 0.1;
  settings.starfield.twinkle_speed = -kInfinity;
  settings.starfield.twinkle_intensity = 0.2;
  settings.starfield.home_enabled = false;
  settings.voice_input_start_sound_volume = std::nullopt;
  settings.voice_input_end_sound_volume = 1.5;
  settings.dynamic_island_window_opacity = 0.0;
  settings.dynamic_island_compact_opacity = kInfinity;
  auto n = normalize_app_settings(settings);
  EXPECT_EQ(n.starfield.spacing, 40.0);
  EXPECT_EQ(n.starfield.brightness, 1.0);
  EXPECT_EQ(n.starfield.twinkle_density, 0.35);
  EXPECT_EQ(n.starfield.star_size, 0.5);
  EXPECT_EQ(n.starfield.twinkle_speed, 1.0);
  EXPECT_EQ(n.starfield.twinkle_intensity, 0.2);
  EXPECT_FALSE(n.starfield.home_enabled);
  EXPECT_EQ(n.voice_input_start_sound_volume, 0.28);
  EXPECT_EQ(n.voice_input_end_sound_volume, 1.0);
  EXPECT_EQ(n.dynamic_island_window_opacity, 0.1);
  EXPECT_EQ(n.dynamic_island_compact_opacity, 0.96);
  EXPECT_EQ(normalized_with(&AppSettings::voice_input_end_sound_volume, std::optional(-0.2))
                .voice_input_end_sound_volume,
            0.0);

  EXPECT_EQ(
      normalized_with(&AppSettings::browser_remote_debugging_port, std::optional<std::uint16_t>(0))
          .browser_remote_debugging_port,
      std::nullopt);
  EXPECT_EQ(normalized_with(&AppSettings::browser_remote_debugging_port,
                            std::optional<std::uint16_t>(9222))
                .browser_remote_debugging_port,
            9222);
}

TEST(SettingsNormalizationTest, OptionalTextsAreTrimmedAndBlankOnesDropped) {
  AppSettings settings;
  settings.skin_enabled = true;
  settings.active_skin_id = " \t ";
  settings.codex_vantor_instructions = "  keep the inner  spaces \n";
  settings.voice_input_ai_correction_prompt = "\u3000";
  settings.assistant_model_id = " gpt-5 ";
  settings.dynamic_island_last_monitor_key = "  ";
  settings.codex_pet_id = " cat";
  settings.codex_bin = "  untouched  ";
  auto n = normalize_app_settings(settings);
  EXPECT_EQ(n.active_skin_id, std::nullopt);
  EXPECT_FALSE(n.skin_enabled);
  EXPECT_EQ(n.codex_vantor_instructions, "keep the inner  spaces");
  EXPECT_EQ(n.voice_input_ai_correction_prompt, std::nullopt);
  EXPECT_EQ(n.assistant_model_id, "gpt-5");
  EXPECT_EQ(n.dynamic_island_last_monitor_key, std::nullopt);
  EXPECT_EQ(n.codex_pet_id, "cat");
  EXPECT_EQ(n.codex_bin, "  untouched  ");

  settings.active_skin_id = " skin ";
  n = normalize_app_settings(settings);
  EXPECT_EQ(n.active_skin_id, "skin");
  EXPECT_TRUE(n.skin_enabled);
}

TEST(SettingsNormalizationTest, ShortcutsAlwaysEndUpSet) {
  AppSettings settings;
  settings.queue_edit_latest_hotkey = std::nullopt;
  settings.queue_send_first_hotkey = "Shift+Control";
  settings.voice_input_hotkey = std::nullopt;
  auto n = normalize_app_settings(settings);
  EXPECT_EQ(n.queue_edit_latest_hotkey, "alt+up");
  EXPECT_EQ(n.queue_send_first_hotkey, "alt+shift+enter");
  EXPECT_EQ(n.voice_input_hotkey, "f2");
  EXPECT_EQ(normalize_app_settings(AppSettings{}).voice_input_hotkey, "f2");
}

TEST(SettingsNormalizationTest, ListsAndMapsAreRebuilt) {
  AppSettings settings;
  settings.right_panel_tab_order = {"browser", " todo ", "BROWSER", "x", "todo"};
  settings.getting_started_completed_items = {"workspace", "workspace", "x", " codexCli"};
  settings.dynamic_island_position_x_by_monitor = {
      {" A", 10.0}, {"A", 20.0}, {"", 5.0}, {"B", kNaN}, {"C ", kInfinity}};
  auto n = normalize_app_settings(settings);
  EXPECT_EQ(n.right_panel_tab_order, (std::vector<std::string>{"browser", "todo", "status",
                                                               "history", "changes", "terminal"}));
  EXPECT_EQ(n.getting_started_completed_items, (std::vector<std::string>{"workspace", "codexCli"}));
  EXPECT_EQ(n.dynamic_island_position_x_by_monitor, (std::map<std::string, double>{{"A", 20.0}}));
  EXPECT_EQ(
      normalize_app_settings(AppSettings{}).right_panel_tab_order,
      (std::vector<std::string>{"status", "history", "changes", "terminal", "todo", "browser"}));

  // Of keys that trim alike, the one sorting last wins ("A" < "A ").
  settings.dynamic_island_position_x_by_monitor = {{"A", 1.0}, {"A ", 2.0}};
  EXPECT_EQ(normalize_app_settings(settings).dynamic_island_position_x_by_monitor.at("A"), 2.0);
}

TEST(SettingsNormalizationTest, BadRelayEndpointsFallBackToTheDefault) {
  EXPECT_EQ(normalized_with(&AppSettings::mobile_gateway_relay_endpoint,
                            std::string("ws://relay.example"))
                .mobile_gateway_relay_endpoint,
            kDefaultRelayEndpoint);
  EXPECT_EQ(normalized_with(&AppSettings::mobile_gateway_relay_endpoint,
                            std::string(" WSS://Relay.Example/ "))
                .mobile_gateway_relay_endpoint,
            "wss://relay.example");
}

TEST(SettingsNormalizationTest, ANormalisedRecordIsAFixedPoint) {
  auto wild = testing::every_field_set();
  wild.app_language = " EN-US ";
  wild.app_zoom_scale = 1.6;
  wild.starfield.spacing = 1000;
  wild.voice_input_hotkey = "Shift+F2+Control";
  wild.mobile_gateway_relay_endpoint = "wss://R.example:443/";
  wild.dynamic_island_position_x_by_monitor = {{" m ", 1.0}};
  for (const auto& start : {wild, AppSettings{}, default_app_settings()}) {
    const auto once = normalize_app_settings(start);
    EXPECT_EQ(normalize_app_settings(once), once);
  }
}

TEST(SettingsNormalizationTest, StartupCorrectionsFixOnlyWhatStartUpFixes) {
  AppSettings stored;  // as read from a document lacking newer keys
  stored.mobile_gateway_lan_enabled = false;
  stored.mobile_gateway_relay_endpoint = "http://relay.example";
  stored.default_thread_access_mode = " READ-ONLY ";
  stored.terminal_runtime_mode = "whatever";
  stored.native_voice_asr_model = std::nullopt;
  stored.app_theme = " Dark ";
  auto corrected = apply_startup_corrections(stored);
  EXPECT_TRUE(corrected.mobile_gateway_lan_enabled);
  EXPECT_TRUE(corrected.mobile_gateway_lan_preference_initialized);
  EXPECT_EQ(corrected.mobile_gateway_relay_endpoint, kDefaultRelayEndpoint);
  EXPECT_EQ(corrected.default_thread_access_mode, "read-only");
  EXPECT_EQ(corrected.terminal_runtime_mode, "auto");
  EXPECT_EQ(corrected.native_voice_asr_model, "contextual");
  EXPECT_EQ(corrected.app_theme, " Dark ");  // not the whole normalisation

  // A user who turned LAN access off after the preference existed keeps it off;
  // a valid endpoint stays as stored.
  stored.mobile_gateway_lan_preference_initialized = true;
  stored.mobile_gateway_relay_endpoint = "WSS://relay.example:443";
  corrected = apply_startup_corrections(stored);
  EXPECT_FALSE(corrected.mobile_gateway_lan_enabled);
  EXPECT_EQ(corrected.mobile_gateway_relay_endpoint, "WSS://relay.example:443");
}

}  // namespace
}  // namespace zazava::settings
