#pragma once

// new_app_state: builds the AppState from the app data folder in one
// strictly ordered sequence (databases, one-time import, every stored
// document read and repaired, repairs written back, runtime members). Only
// a database that cannot be opened stops start-up: the caller then ends the
// process with the returned message.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/app_state.h"

namespace zazava::app {

inline constexpr std::string_view kManagedResourcesFolder = "managed-resources";
inline constexpr std::string_view kStatusCardPluginCacheFolder = "status-card-plugin-cache";

struct AppStateInputs {
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> resource_dir;
  // The process's arguments without the program path (the port options,
  // "--zazava-open-workspace").
  std::vector<std::string> command_line;
};

// The message is "failed to initialize app-state sqlite <path>: <cause>" or
// "failed to initialize Symphony sqlite <path>: <cause>".
std::expected<std::shared_ptr<AppState>, std::string> new_app_state(const AppStateInputs& inputs);

// The folders named with "--zazava-open-workspace" (next argument or after
// "="), cleaned by parse_workspace_path_argument.
std::vector<std::string> collect_open_workspace_arguments(const std::vector<std::string>& args);
// Quotes and blanks stripped; empty and option-like values rejected.
std::optional<std::string> parse_workspace_path_argument(std::string_view argument);

}  // namespace zazava::app
