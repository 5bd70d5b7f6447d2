#pragma once

// The phones' dictation settings (document mobile_speech_settings_v1), owned
// by the mobile workspace subsystem.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "common/json/record.h"

namespace zazava::app_state {

struct MobileSpeechDeviceSettings {
  bool enabled = false;
  std::optional<std::string> selected_model_id;
  std::string dictation_mode;

  bool operator==(const MobileSpeechDeviceSettings&) const = default;
};

struct MobileSpeechSettingsStore {
  std::uint32_t version = 0;
  std::map<std::string, MobileSpeechDeviceSettings> devices;  // by device id

  bool operator==(const MobileSpeechSettingsStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileSpeechDeviceSettings> {
  using R = zazava::app_state::MobileSpeechDeviceSettings;
  static constexpr std::string_view name = "MobileSpeechDeviceSettings";
  static constexpr auto fields =
      std::tuple{field("enabled", &R::enabled), field("selectedModelId", &R::selected_model_id),
                 field("dictationMode", &R::dictation_mode)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::MobileSpeechSettingsStore> {
  using R = zazava::app_state::MobileSpeechSettingsStore;
  static constexpr std::string_view name = "MobileSpeechSettingsStore";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("devices", &R::devices)};
};
