#pragma once

// A launch profile: one entry of the settings field `providerProfiles`, also
// the `profile` of the session broker's open request. Read from an object
// (members `id` and `label` required) or from an array of 2 to 10 elements;
// written as an object with all ten members, absent texts as null.

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"

namespace zazava::settings {

struct ProviderProfile {
  std::string id;
  std::string label;
  std::optional<std::string> description;
  std::optional<std::string> launcher_name;
  std::optional<std::string> source_path;
  std::optional<std::string> runtime_model_provider;
  std::optional<std::string> linked_model_provider;
  std::optional<std::string> model;
  std::optional<std::string> reasoning_effort;
  std::vector<std::string> config_args;

  bool operator==(const ProviderProfile&) const = default;
};

}  // namespace zazava::settings

template <>
struct zazava::json::RecordTraits<zazava::settings::ProviderProfile> {
  using P = zazava::settings::ProviderProfile;
  static constexpr std::string_view name = "ProviderProfile";
  static constexpr auto fields =
      std::tuple{field("id", &P::id).required(),
                 field("label", &P::label).required(),
                 field("description", &P::description),
                 field("launcherName", &P::launcher_name),
                 field("sourcePath", &P::source_path),
                 field("runtimeModelProvider", &P::runtime_model_provider),
                 field("linkedModelProvider", &P::linked_model_provider),
                 field("model", &P::model),
                 field("reasoningEffort", &P::reasoning_effort),
                 field("configArgs", &P::config_args)};
};
