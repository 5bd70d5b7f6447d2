#include "desktop/app/resource_dir.h"

#include <system_error>

namespace zazava::app {

std::filesystem::path resolve_resource_dir(const process::Environment& env,
                                           const std::filesystem::path& executable) {
  if (auto found = env.find(kResourceDirVariable); found != env.end()) {
    std::filesystem::path configured(found->second);
    // A relative value would depend on the folder the program was started
    // from; it is ignored like the XDG variables' relative values.
    if (configured.is_absolute()) return configured.lexically_normal();
  }
  return (executable.parent_path() / ".." / "share" / "zazava").lexically_normal();
}

std::optional<std::filesystem::path> development_web_dir(const process::Environment& env) {
  auto found = env.find(kWebDirVariable);
  if (found == env.end() || found->second.empty()) return std::nullopt;
  std::error_code error;
  auto absolute = std::filesystem::absolute(found->second, error);
  return (error ? std::filesystem::path(found->second) : absolute).lexically_normal();
}

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace zazava::app
