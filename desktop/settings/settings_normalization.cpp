#include "desktop/settings/settings_normalization.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/text/unicode_text.h"
#include "desktop/settings/relay_endpoint.h"
#include "desktop/settings/shortcut.h"

namespace zazava::settings {
namespace {

constexpr std::array<double, 9> kZoomSteps{0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};

constexpr std::array<std::string_view, 18> kAccentColors{
    "red",   "sky",    "blue",   "cyan",   "lime",   "pink",   "rose",    "teal",    "amber",
    "green", "indigo", "orange", "purple", "violet", "yellow", "neutral", "emerald", "fuchsia"};

constexpr std::array<std::string_view, 6> kRightPanelTabIds{"status",   "history", "changes",
                                                            "terminal", "todo",    "browser"};

constexpr std::array<std::string_view, 6> kGettingStartedItemIds{
    "codexCli",        "workspace",       "notifications",
    "routingConcepts", "chatCompletions", "gatewayConcepts"};

struct Range {
  double low;
  double high;
  double when_not_finite;
};

constexpr Range kStarfieldSpacing{14.0, 40.0, 22.0};
constexpr Range kStarfieldBrightness{0.35, 2.0, 1.0};
constexpr Range kStarfieldStarSize{0.5, 2.0, 1.0};
constexpr Range kStarfieldTwinkleDensity{0.02, 0.35, 0.12};
constexpr Range kStarfieldTwinkleSpeed{0.25, 3.0, 1.0};
constexpr Range kStarfieldTwinkleIntensity{0.2, 2.0, 1.0};
constexpr Range kVoiceSoundVolume{0.0, 1.0, kDefaultVoiceSoundVolume};
constexpr Range kIslandWindowOpacity{0.1, 1.0, 1.0};
constexpr Range kIslandCompactOpacity{0.1, 1.0, 0.96};

// The key of a closed set: trimmed of Unicode white space, A-Z lower-cased.
std::string closed_set_key(std::string_view value) {
  return text::to_ascii_lower(text::trim_white_space(value));
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

double clamp_to(double value, Range range) {
  if (!std::isfinite(value)) return range.when_not_finite;
  // Lower bound first, then upper.
  if (value < range.low) value = range.low;
  if (value > range.high) value = range.high;
  return value;
}

void trim_optional(std::optional<std::string>& value) {
  value = text::trim_to_optional(value);
}

std::string normalize_language(std::string_view language) {
  const auto key = closed_set_key(language);
  if (key == "zh-cn") return "zh-CN";
  if (key == "en-us") return "en-US";
  return "system";
}

std::string normalize_theme(std::string_view theme) {
  auto key = closed_set_key(theme);
  return key == "dark" || key == "light" ? key : "system";
}

std::string normalize_accent_color(std::string_view color) {
  auto key = closed_set_key(color);
  if (key == "terracotta") return "rose";
  return contains(kAccentColors, key) ? key : std::string(kDefaultAppAccentColor);
}

double snap_zoom(double zoom) {
  if (!std::isfinite(zoom)) return 1.0;
  double best = 1.0;
  for (const double step : kZoomSteps) {
    if (std::abs(step - zoom) < std::abs(best - zoom)) best = step;
  }
  return best;
}

// Known ids in the user's order, each once; unknown and repeated ones go.
template <std::size_t N>
std::vector<std::string> known_ids_in_order(const std::vector<std::string>& entries,
                                            const std::array<std::string_view, N>& known) {
  std::vector<std::string> out;
  for (const auto& entry : entries) {
    const auto id = text::trim_white_space(entry);
    if (contains(known, id) && std::find(out.begin(), out.end(), id) == out.end()) {
      out.emplace_back(id);
    }
  }
  return out;
}

std::map<std::string, double> normalize_positions(const std::map<std::string, double>& positions) {
  // Visiting in key order and inserting by assignment keeps, among keys that
  // trim alike, the one whose untrimmed key sorts last.
  std::map<std::string, double> out;
  for (const auto& [key, value] : positions) {
    const auto trimmed = text::trim_white_space(key);
    if (trimmed.empty() || !std::isfinite(value)) continue;
    out.insert_or_assign(std::string(trimmed), value);
  }
  return out;
}

std::string relay_endpoint_or_default(std::string_view endpoint) {
  auto validated = validate_relay_endpoint(endpoint);
  return validated ? std::move(*validated) : std::string(kDefaultRelayEndpoint);
}

}  // namespace

std::string normalize_thread_access_mode(std::string_view mode) {
  auto key = closed_set_key(mode);
  return key == "full-access" || key == "read-only" ? key : std::string(kDefaultThreadAccessMode);
}

std::string normalize_terminal_runtime_mode(std::string_view mode) {
  auto key = closed_set_key(mode);
  return key == "attached" || key == "detached" ? key : "auto";
}

AppSettings normalize_app_settings(AppSettings s) {
  s.default_thread_access_mode = normalize_thread_access_mode(s.default_thread_access_mode);
  s.app_language = normalize_language(s.app_language);
  s.app_theme = normalize_theme(s.app_theme);
  s.app_accent_color = normalize_accent_color(s.app_accent_color);
  s.app_zoom_scale = snap_zoom(s.app_zoom_scale);
  s.home_layout_mode = closed_set_key(s.home_layout_mode) == "compact"
                           ? "compact"
                           : std::string(kDefaultHomeLayoutMode);

  trim_optional(s.active_skin_id);
  if (!s.active_skin_id) s.skin_enabled = false;

  auto& star = s.starfield;
  star.spacing = clamp_to(star.spacing, kStarfieldSpacing);
  star.brightness = clamp_to(star.brightness, kStarfieldBrightness);
  star.star_size = clamp_to(star.star_size, kStarfieldStarSize);
  star.twinkle_density = clamp_to(star.twinkle_density, kStarfieldTwinkleDensity);
  star.twinkle_speed = clamp_to(star.twinkle_speed, kStarfieldTwinkleSpeed);
  star.twinkle_intensity = clamp_to(star.twinkle_intensity, kStarfieldTwinkleIntensity);

  s.terminal_runtime_mode = normalize_terminal_runtime_mode(s.terminal_runtime_mode);
  trim_optional(s.assistant_provider_id);
  trim_optional(s.assistant_supplier_id);
  trim_optional(s.assistant_model_id);

  s.queue_edit_latest_hotkey =
      normalize_shortcut(s.queue_edit_latest_hotkey, kDefaultQueueEditLatestHotkey);
  s.queue_send_first_hotkey =
      normalize_shortcut(s.queue_send_first_hotkey, kDefaultQueueSendFirstHotkey);

  for (auto* volume : {&s.voice_input_start_sound_volume, &s.voice_input_end_sound_volume}) {
    *volume = clamp_to(volume->value_or(kDefaultVoiceSoundVolume), kVoiceSoundVolume);
  }
  // Lower case here, unlike the "F2" of a fresh record.
  s.voice_input_hotkey = normalize_shortcut(s.voice_input_hotkey, "f2");

  for (auto* text :
       {&s.voice_input_ai_provider_id, &s.voice_input_ai_supplier_id, &s.voice_input_ai_model_id,
        &s.voice_input_ai_correction_prompt, &s.codex_base_instructions_override,
        &s.codex_vantor_instructions, &s.codex_developer_instructions_override}) {
    trim_optional(*text);
  }

  s.dynamic_island_window_opacity = clamp_to(s.dynamic_island_window_opacity, kIslandWindowOpacity);
  s.dynamic_island_compact_opacity =
      clamp_to(s.dynamic_island_compact_opacity, kIslandCompactOpacity);
  // Exactly "pinned": this value is compared as the front end writes it.
  if (s.dynamic_island_idle_behavior != "pinned") {
    s.dynamic_island_idle_behavior = kDefaultDynamicIslandIdleBehavior;
  }
  s.dynamic_island_position_x_by_monitor =
      normalize_positions(s.dynamic_island_position_x_by_monitor);
  trim_optional(s.dynamic_island_last_monitor_key);
  trim_optional(s.codex_pet_id);

  if (s.browser_remote_debugging_port == 0) s.browser_remote_debugging_port.reset();
  s.mobile_gateway_relay_endpoint = relay_endpoint_or_default(s.mobile_gateway_relay_endpoint);

  auto tabs = known_ids_in_order(s.right_panel_tab_order, kRightPanelTabIds);
  for (const auto id : kRightPanelTabIds) {
    if (std::find(tabs.begin(), tabs.end(), id) == tabs.end()) tabs.emplace_back(id);
  }
  s.right_panel_tab_order = std::move(tabs);
  s.getting_started_completed_items =
      known_ids_in_order(s.getting_started_completed_items, kGettingStartedItemIds);
  return s;
}

AppSettings apply_startup_corrections(AppSettings s) {
  if (!validate_relay_endpoint(s.mobile_gateway_relay_endpoint)) {
    s.mobile_gateway_relay_endpoint = kDefaultRelayEndpoint;
  }
  if (!s.mobile_gateway_lan_preference_initialized) {
    s.mobile_gateway_lan_enabled = true;
    s.mobile_gateway_lan_preference_initialized = true;
  }
  s.default_thread_access_mode = normalize_thread_access_mode(s.default_thread_access_mode);
  s.terminal_runtime_mode = normalize_terminal_runtime_mode(s.terminal_runtime_mode);
  if (!s.native_voice_asr_model) s.native_voice_asr_model = kDefaultNativeVoiceAsrModel;
  return s;
}

}  // namespace zazava::settings
