#pragma once

// The JSON forms of small records that features write into files, events
// and command answers: the sub-records of a managed skin theme's manifest
// (zazava-theme.json: art, palette, analysis), the data package's thread
// remap, source and counts (manifest.json and the import preview), and the
// payload of the zazava://thread-telemetry-updated event. Members are written
// in field order; absent texts and numbers, and non-finite numbers, as null.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "common/json/record.h"

namespace zazava::app_state {

struct SkinThemeArt {
  std::optional<double> focus_x;
  std::optional<double> focus_y;
  std::string safe_area;
  std::string task_mode;
};

struct SkinThemePalette {
  std::optional<std::string> background;
  std::optional<std::string> panel;
  std::optional<std::string> panel_alt;
  std::optional<std::string> accent;
  std::optional<std::string> accent_alt;
  std::optional<std::string> secondary;
  std::optional<std::string> highlight;
  std::optional<std::string> text;
  std::optional<std::string> muted;
  std::optional<std::string> line;
};

struct SkinThemeAnalysis {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double average_luminance = 0.0;
  std::string accent;
  std::string accent_ink;
  double focus_x = 0.0;
  double focus_y = 0.0;
  std::string safe_area;
  std::string task_mode;
};

struct DataThreadRemap {
  std::string thread_id;
  std::string workspace_id;
  std::string source_cwd;
  std::string target_cwd;
  std::string status;
};

struct DataPackageSource {
  std::string os;
  std::string app_version;
  std::string codex_home;
  std::string app_data_dir;
};

struct DataPackageCounts {
  std::uint64_t workspace_count = 0;
  std::uint64_t thread_count = 0;
  std::uint64_t workspace_thread_count = 0;
  std::uint64_t rollout_count = 0;
  std::uint64_t missing_rollout_count = 0;
  std::uint64_t document_count = 0;
};

struct ThreadTelemetryUpdatedEvent {
  std::string workspace_id;
  std::string thread_id;
  std::string turn_id;
  std::optional<std::uint64_t> completed_at_ms;

  bool operator==(const ThreadTelemetryUpdatedEvent&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::SkinThemeArt> {
  using R = zazava::app_state::SkinThemeArt;
  static constexpr std::string_view name = "SkinThemeArt";
  static constexpr auto fields =
      std::tuple{field("focusX", &R::focus_x), field("focusY", &R::focus_y),
                 field("safeArea", &R::safe_area), field("taskMode", &R::task_mode)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SkinThemePalette> {
  using R = zazava::app_state::SkinThemePalette;
  static constexpr std::string_view name = "SkinThemePalette";
  static constexpr auto fields =
      std::tuple{field("background", &R::background), field("panel", &R::panel),
                 field("panelAlt", &R::panel_alt),    field("accent", &R::accent),
                 field("accentAlt", &R::accent_alt),  field("secondary", &R::secondary),
                 field("highlight", &R::highlight),   field("text", &R::text),
                 field("muted", &R::muted),           field("line", &R::line)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::SkinThemeAnalysis> {
  using R = zazava::app_state::SkinThemeAnalysis;
  static constexpr std::string_view name = "SkinThemeAnalysis";
  static constexpr auto fields = std::tuple{field("width", &R::width),
                                            field("height", &R::height),
                                            field("averageLuminance", &R::average_luminance),
                                            field("accent", &R::accent),
                                            field("accentInk", &R::accent_ink),
                                            field("focusX", &R::focus_x),
                                            field("focusY", &R::focus_y),
                                            field("safeArea", &R::safe_area),
                                            field("taskMode", &R::task_mode)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::DataThreadRemap> {
  using R = zazava::app_state::DataThreadRemap;
  static constexpr std::string_view name = "DataThreadRemap";
  static constexpr auto fields =
      std::tuple{field("threadId", &R::thread_id), field("workspaceId", &R::workspace_id),
                 field("sourceCwd", &R::source_cwd), field("targetCwd", &R::target_cwd),
                 field("status", &R::status)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::DataPackageSource> {
  using R = zazava::app_state::DataPackageSource;
  static constexpr std::string_view name = "DataPackageSource";
  static constexpr auto fields =
      std::tuple{field("os", &R::os), field("appVersion", &R::app_version),
                 field("codexHome", &R::codex_home), field("appDataDir", &R::app_data_dir)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::DataPackageCounts> {
  using R = zazava::app_state::DataPackageCounts;
  static constexpr std::string_view name = "DataPackageCounts";
  static constexpr auto fields =
      std::tuple{field("workspaceCount", &R::workspace_count),
                 field("threadCount", &R::thread_count),
                 field("workspaceThreadCount", &R::workspace_thread_count),
                 field("rolloutCount", &R::rollout_count),
                 field("missingRolloutCount", &R::missing_rollout_count),
                 field("documentCount", &R::document_count)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadTelemetryUpdatedEvent> {
  using R = zazava::app_state::ThreadTelemetryUpdatedEvent;
  static constexpr std::string_view name = "ThreadTelemetryUpdatedEvent";
  static constexpr auto fields = std::tuple{field("workspaceId", &R::workspace_id).required(),
                                            field("threadId", &R::thread_id).required(),
                                            field("turnId", &R::turn_id).required(),
                                            field("completedAtMs", &R::completed_at_ms)};
};
