#pragma once

// What the codex set-up code reads of the world besides the file system: the
// environment variables, and the project's own install folder of the agent.
// Every operation takes one of these instead of reading the process
// environment itself, so that a caller (or a test) decides what it sees.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/process/environment.h"

namespace zazava::codex_setup {

// Where the set-up script puts the pinned agent, relative to the project's
// root: the npm folder of executables of a private npm install.
inline constexpr std::string_view kProjectCodexBinFolder = ".deps/codex/node_modules/.bin";

class CodexEnvironment {
 public:
  CodexEnvironment() = default;
  explicit CodexEnvironment(process::Environment variables) : variables_(std::move(variables)) {}
  CodexEnvironment(process::Environment variables,
                   std::optional<std::filesystem::path> project_install_dir)
      : variables_(std::move(variables)), project_install_dir_(std::move(project_install_dir)) {}

  // This process's variables, and the project install folder found next to
  // the running program (see find_project_install_dir).
  static CodexEnvironment from_process();

  // A variable counts as set when it exists and its value is valid UTF-8.
  std::optional<std::string> get(std::string_view name) const;
  // A variable that is set and not blank after trimming, trimmed.
  std::optional<std::string> get_trimmed(std::string_view name) const;
  // PATH as raw bytes: an unreadable character does not make it unset.
  std::optional<std::string> raw_path() const;

  // The whole set, as handed to children.
  const process::Environment& variables() const { return variables_; }
  const std::optional<std::filesystem::path>& project_install_dir() const {
    return project_install_dir_;
  }

 private:
  process::Environment variables_;
  std::optional<std::filesystem::path> project_install_dir_;
};

// The first folder `kProjectCodexBinFolder` that exists below the folder of
// `executable` or one of its parents (a development build runs from inside
// the project tree; an installed program may ship the folder beside it).
std::optional<std::filesystem::path> find_project_install_dir(
    const std::filesystem::path& executable);

// The running program's path, when it can be read.
std::optional<std::filesystem::path> current_executable_path();

}  // namespace zazava::codex_setup
