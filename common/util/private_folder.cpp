#include "common/util/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace zazava {

std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(
          fmt::format("Failed to create {}: {}", partial.string(), std::strerror(errno)));
    }
  }
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return std::unexpected(fmt::format("Failed to create {}: not a directory", folder.string()));
  }
  return {};
}

std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
  if (auto created = create_private_folders(dir); !created) return created;
  if (::chmod(dir.c_str(), 0700) != 0) {
    return std::unexpected(
        fmt::format("Failed to make {} private: {}", dir.string(), std::strerror(errno)));
  }
  return {};
}

}  // namespace zazava
