#include "desktop/codex_setup/codex_environment.h"

#include <unistd.h>

#include "common/process/owner_watchdog.h"
#include "common/text/unicode_text.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

CodexEnvironment CodexEnvironment::from_process() {
  std::optional<fs::path> project_dir;
  if (auto executable = current_executable_path()) {
    project_dir = find_project_install_dir(*executable);
  }
  return CodexEnvironment(process::current_environment(), std::move(project_dir));
}

std::optional<std::string> CodexEnvironment::get(std::string_view name) const {
  auto it = variables_.find(name);
  if (it == variables_.end() || !text::is_valid_utf8(it->second)) return std::nullopt;
  return it->second;
}

std::optional<std::string> CodexEnvironment::get_trimmed(std::string_view name) const {
  auto value = get(name);
  if (!value) return std::nullopt;
  std::string_view trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> CodexEnvironment::raw_path() const {
  auto it = variables_.find("PATH");
  if (it == variables_.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> find_project_install_dir(const fs::path& executable) {
  std::error_code ec;
  for (fs::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    fs::path candidate = folder / kProjectCodexBinFolder;
    if (fs::is_directory(candidate, ec)) return candidate;
    if (folder == folder.root_path()) break;
  }
  return std::nullopt;
}

std::optional<fs::path> current_executable_path() {
  return process::process_image_path(::getpid());
}

}  // namespace zazava::codex_setup
