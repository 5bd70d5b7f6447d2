#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/process/environment.h"

namespace zazava::platform {

// The application identifier: folder names, desktop entries, the runtime dir.
inline constexpr std::string_view kAppIdentifier = "ai.zazava.tolmen";

// Where the desktop keeps its files, by the XDG base-directory rules.
struct AppPaths {
  // $XDG_DATA_HOME/ai.zazava.tolmen (default ~/.local/share/ai.zazava.tolmen):
  // databases, documents, the browser profile.
  std::filesystem::path data_dir;
  // $XDG_STATE_HOME/ai.zazava.tolmen/logs (default ~/.local/state/...).
  std::filesystem::path log_dir;
  // $XDG_RUNTIME_DIR/ai.zazava.tolmen, or data_dir/run when XDG_RUNTIME_DIR
  // is unset: the single-instance socket (its lock is in data_dir, which
  // every launch that touches the documents shares).
  std::filesystem::path runtime_dir;
  // $XDG_CONFIG_HOME (default ~/.config): autostart entries go below it.
  std::filesystem::path config_home;
  // $XDG_DATA_HOME (default ~/.local/share): desktop entries go below it.
  std::filesystem::path data_home;
};

// Computes the paths from an environment (relative XDG values are ignored, as
// the XDG rules say). Creates nothing.
AppPaths resolve_app_paths(const process::Environment& env);

}  // namespace zazava::platform
