#include "desktop/platform/app_paths.h"

#include <pwd.h>
#include <unistd.h>

namespace zazava::platform {

namespace {

std::filesystem::path home_dir(const process::Environment& env) {
  if (auto it = env.find("HOME"); it != env.end() && !it->second.empty()) return it->second;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> xdg_dir(const process::Environment& env,
                                             std::string_view name) {
  auto it = env.find(name);
  if (it == env.end() || it->second.empty() || it->second.front() != '/') return std::nullopt;
  return std::filesystem::path(it->second);
}

}  // namespace

AppPaths resolve_app_paths(const process::Environment& env) {
  const auto home = home_dir(env);
  AppPaths paths;
  paths.data_home = xdg_dir(env, "XDG_DATA_HOME").value_or(home / ".local" / "share");
  paths.config_home = xdg_dir(env, "XDG_CONFIG_HOME").value_or(home / ".config");
  const auto state_home = xdg_dir(env, "XDG_STATE_HOME").value_or(home / ".local" / "state");
  paths.data_dir = paths.data_home / kAppIdentifier;
  paths.log_dir = state_home / kAppIdentifier / "logs";
  if (auto runtime = xdg_dir(env, "XDG_RUNTIME_DIR")) {
    paths.runtime_dir = *runtime / kAppIdentifier;
  } else {
    paths.runtime_dir = paths.data_dir / "run";
  }
  return paths;
}

}  // namespace zazava::platform
