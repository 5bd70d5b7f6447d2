#pragma once
// Launch profiles imported from a launcher script: a command script that
// sets the agent's configuration arguments in CONFIG_ARGS and may carry a
// metadata comment ("REM CPM_META_B64:" and Base64 JSON).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::providers {

struct ImportedCmdProfileMetaParams {
  std::optional<std::string> model_provider;
  std::optional<std::string> model;
  std::optional<std::string> model_reasoning_effort;
};

struct ImportedCmdProfileMeta {
  std::optional<std::uint32_t> version;
  std::optional<std::string> launcher_name;
  std::optional<std::string> description;
  std::optional<std::string> placeholder_provider_name;
  std::optional<ImportedCmdProfileMetaParams> params;
};

// Splits the value of the arguments line: double quotes group and are
// dropped, a caret takes the next character literally, blanks outside
// quotes separate, empty arguments are never produced.
std::vector<std::string> split_launcher_args(std::string_view text);

// The profile a script yields (nothing is read but the script path's
// canonical form; the settings are only read). A re-import of the same
// canonical path keeps the earlier profile's id.
std::expected<settings::ProviderProfile, std::string> profile_from_launcher_script(
    const std::filesystem::path& script_path, std::string_view script_text,
    const settings::AppSettings& settings);

// The id base made of a label: lower-case ASCII letters and digits, other
// runs as one "-", trimmed of "-", "profile" when nothing is left.
std::string launcher_profile_slug(std::string_view label);

}  // namespace zazava::providers

template <>
struct zazava::json::RecordTraits<zazava::providers::ImportedCmdProfileMetaParams> {
  using R = zazava::providers::ImportedCmdProfileMetaParams;
  static constexpr std::string_view name = "ImportedCmdProfileMetaParams";
  static constexpr auto fields =
      std::tuple{field("model_provider", &R::model_provider), field("model", &R::model),
                 field("model_reasoning_effort", &R::model_reasoning_effort)};
  static constexpr bool all_positions_required = true;
};

template <>
struct zazava::json::RecordTraits<zazava::providers::ImportedCmdProfileMeta> {
  using R = zazava::providers::ImportedCmdProfileMeta;
  static constexpr std::string_view name = "ImportedCmdProfileMeta";
  static constexpr auto fields =
      std::tuple{field("version", &R::version), field("launcher_name", &R::launcher_name),
                 field("description", &R::description),
                 field("placeholder_provider_name", &R::placeholder_provider_name),
                 field("params", &R::params)};
  static constexpr bool all_positions_required = true;
};
