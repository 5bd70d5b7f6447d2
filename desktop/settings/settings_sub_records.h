#pragma once

// The records nested in the settings record: the star field of the home and
// chat views, the status-panel card switches and the experimental quota keys.
// The desktop side only holds them (and clamps the star field when settings
// are normalised); the front end uses them.
//
// Each reads from an object or an array in field order; the two settings
// records have defaults for every field, the two entries require theirs.

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"

namespace zazava::settings {

struct StarfieldSettings {
  bool home_enabled = true;
  bool chat_enabled = false;
  double spacing = 22.0;
  double brightness = 1.0;
  double star_size = 1.0;
  bool twinkle_enabled = false;
  double twinkle_density = 0.12;
  double twinkle_speed = 1.0;
  double twinkle_intensity = 1.0;

  bool operator==(const StarfieldSettings&) const = default;
};

struct StatusPanelCardPreference {
  std::string id;
  bool enabled = false;

  bool operator==(const StatusPanelCardPreference&) const = default;
};

struct ExperimentalKestorQuotaKey {
  std::string id;
  std::optional<std::string> label;
  // The user's key for the quota service; kept as entered, since the front
  // end that calls the service reads it from the settings record.
  std::string api_key;
  bool enabled = false;

  bool operator==(const ExperimentalKestorQuotaKey&) const = default;
};

struct ExperimentalKestorQuotaSettings {
  bool enabled = false;
  bool show_expired = false;
  std::vector<ExperimentalKestorQuotaKey> keys;

  bool operator==(const ExperimentalKestorQuotaSettings&) const = default;
};

}  // namespace zazava::settings

template <>
struct zazava::json::RecordTraits<zazava::settings::StarfieldSettings> {
  using S = zazava::settings::StarfieldSettings;
  static constexpr std::string_view name = "StarfieldSettings";
  static constexpr auto fields = std::tuple{field("homeEnabled", &S::home_enabled),
                                            field("chatEnabled", &S::chat_enabled),
                                            field("spacing", &S::spacing),
                                            field("brightness", &S::brightness),
                                            field("starSize", &S::star_size),
                                            field("twinkleEnabled", &S::twinkle_enabled),
                                            field("twinkleDensity", &S::twinkle_density),
                                            field("twinkleSpeed", &S::twinkle_speed),
                                            field("twinkleIntensity", &S::twinkle_intensity)};
};

template <>
struct zazava::json::RecordTraits<zazava::settings::StatusPanelCardPreference> {
  using C = zazava::settings::StatusPanelCardPreference;
  static constexpr std::string_view name = "StatusPanelCardPreference";
  static constexpr auto fields =
      std::tuple{field("id", &C::id).required(), field("enabled", &C::enabled).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::settings::ExperimentalKestorQuotaKey> {
  using K = zazava::settings::ExperimentalKestorQuotaKey;
  static constexpr std::string_view name = "ExperimentalKestorQuotaKey";
  static constexpr auto fields =
      std::tuple{field("id", &K::id).required(), field("label", &K::label),
                 field("apiKey", &K::api_key).required(), field("enabled", &K::enabled)};
};

template <>
struct zazava::json::RecordTraits<zazava::settings::ExperimentalKestorQuotaSettings> {
  using Q = zazava::settings::ExperimentalKestorQuotaSettings;
  static constexpr std::string_view name = "ExperimentalKestorQuotaSettings";
  static constexpr auto fields =
      std::tuple{field("enabled", &Q::enabled), field("showExpired", &Q::show_expired),
                 field("keys", &Q::keys)};
};
