#include "desktop/zelm_client/sidecar_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/private_folder.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kResourcesSubfolder = "resources";

bool names_existing_file(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::string display(const fs::path& path) {
  return text::to_valid_utf8(path.string());
}

std::optional<std::string> env_override(const process::Environment& env) {
  const auto found = env.find(kZelmBinVariable);
  if (found == env.end() || !text::is_valid_utf8(found->second)) return std::nullopt;
  return text::trim_to_optional(std::string_view(found->second));
}

}  // namespace

std::expected<ResolvedZelmBinary, std::string> locate_zelm_binary(const ZelmShellPaths& paths,
                                                                  const app_state::ZelmStore& store,
                                                                  const process::Environment& env) {
  if (auto from_env = env_override(env)) {
    if (!names_existing_file(*from_env)) {
      return std::unexpected(
          fmt::format("Zelm binary from {} was not found at `{}`", kZelmBinVariable, *from_env));
    }
    return ResolvedZelmBinary{fs::path(*from_env), {}, "env-bin", std::nullopt};
  }
  if (text::trim_white_space(store.runtime.binary_mode) == "custom") {
    auto custom = trim_optional_string(store.runtime.custom_binary_path);
    if (!custom) return std::unexpected(std::string("Zelm custom binary path is not configured"));
    if (!names_existing_file(*custom)) {
      return std::unexpected(fmt::format("Zelm custom binary was not found at `{}`", *custom));
    }
    return ResolvedZelmBinary{fs::path(*custom), {}, "custom", std::nullopt};
  }
  if (!paths.executable || paths.executable->empty()) {
    return std::unexpected(
        std::string("failed to resolve the resource directory: the program's executable path is "
                    "not known"));
  }
  const fs::path resource_dir = paths.executable->parent_path();
  const fs::path candidates[] = {resource_dir / kZelmExecutableName,
                                 resource_dir / kResourcesSubfolder / kZelmExecutableName};
  for (const auto& candidate : candidates) {
    if (names_existing_file(candidate)) {
      return ResolvedZelmBinary{candidate, {}, "bundled", std::nullopt};
    }
  }
  return std::unexpected(fmt::format(
      "bundled Zelm binary `{}` was not found. Run `npm run zelm:build` before packaging, or set "
      "{} to a built Zelm binary. Searched: {}, {}",
      kZelmExecutableName, kZelmBinVariable, display(candidates[0]), display(candidates[1])));
}

std::expected<fs::path, std::string> zelm_state_dir(const ZelmShellPaths& paths) {
  if (paths.data_dir.empty()) {
    return std::unexpected(std::string(
        "failed to resolve Zelm sidecar state directory: the app data folder is not known"));
  }
  const fs::path folder = paths.data_dir / kZelmStateFolder;
  if (auto created = ensure_private_dir(folder); !created) {
    return std::unexpected(fmt::format("failed to create Zelm sidecar state directory `{}`: {}",
                                       display(folder), created.error()));
  }
  return folder;
}

std::expected<fs::path, std::string> open_zelm_sidecar_log(const ZelmShellPaths& paths,
                                                           std::string_view file_name) {
  if (!paths.log_dir || paths.log_dir->empty()) {
    return std::unexpected(std::string(
        "failed to resolve Zelm sidecar log directory: the app log folder is not known"));
  }
  if (auto created = ensure_private_dir(*paths.log_dir); !created) {
    return std::unexpected(fmt::format("failed to create Zelm sidecar log directory `{}`: {}",
                                       display(*paths.log_dir), created.error()));
  }
  const fs::path file = *paths.log_dir / file_name;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(fmt::format("failed to open Zelm sidecar log `{}`: {}", display(file),
                                       std::strerror(errno)));
  }
  // A log an earlier version created open to others is tightened too.
  ::fchmod(fd, 0600);
  ::close(fd);
  return file;
}

}  // namespace zazava::zelm_client
