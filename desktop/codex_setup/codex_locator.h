#pragma once

// Finding the outside `codex` program and its home folder. Every start of a
// local `codex` (agent sessions, the version probe, the doctor) builds its
// command with resolve_codex_command, so that every `codex` child sees the
// same search folders in its PATH.
//
// The configured value is the `codexBin` setting or a command's argument: a
// bare name ("codex", looked up in the search folders) or a path. Absent,
// empty and blank values mean "codex".
//
// The search folders, in order, without repeats:
//   front:  $CODEX_INSTALL_DIR; ~/.local/bin (where the standalone release is
//           installed); the folder of a configured path
//   middle: the entries of PATH
//   back:   the npm global prefix's bin folder (npm_global_bin_dir); the project's own install
//           folder (.deps/codex/node_modules/.bin); ~/.cargo/bin;
//           /usr/local/bin, /usr/bin, /bin (so that a `codex` script finds
//           `node` and `env` even under an empty PATH)
// Empty folders are never listed: on Linux an empty PATH entry means the
// working folder, which is no place to look for programs.
//
// All of it is synchronous, reads only the given environment and the file
// system, keeps no state and creates nothing.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/process/child_process.h"
#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup {

inline constexpr std::string_view kDefaultCodexCommand = "codex";
inline constexpr std::string_view kCodexHomeUnresolved =
    "failed to resolve CODEX_HOME or user home for built-in skills";

// Trimmed; "codex" when absent or blank; one pair of surrounding double
// quotes removed.
std::string normalize_codex_value(const std::optional<std::string>& configured);

// A value with a folder part (it contains "/").
bool is_path_like(std::string_view value);

// The text after the last "." of the final path component: none for a
// component without ".", with "." only as its first character, or "..";
// empty for one ending in ".".
std::optional<std::string_view> value_extension(std::string_view value);

// How to start `codex`: callers append their own arguments.
struct CodexProcessCommand {
  std::filesystem::path program;
  std::vector<std::string> leading_args;
  // The child's PATH, when the search path could be joined.
  std::optional<std::string> path;
};

CodexProcessCommand resolve_codex_command(const std::optional<std::string>& configured,
                                          const CodexEnvironment& env);

// Spawn options for `command` followed by `args`: the environment of `env`
// with the command's PATH, no standard input, a process group of its own.
process::SpawnOptions codex_spawn_options(const CodexProcessCommand& command,
                                          const CodexEnvironment& env,
                                          std::vector<std::string> args);

std::vector<std::filesystem::path> codex_search_directories(const std::optional<std::string>& value,
                                                            const CodexEnvironment& env);

// The search folders joined with ":"; none when a folder holds ":" (it
// cannot be written into a PATH). Bytes that are not UTF-8 become U+FFFD.
std::optional<std::string> codex_search_path(const std::optional<std::string>& value,
                                             const CodexEnvironment& env);

// The first existing file (links followed, not a folder) that the value
// stands for: a path as it is, or a bare name in the search folders.
std::optional<std::string> locate_codex_executables(const std::optional<std::string>& configured,
                                                    const CodexEnvironment& env);

// $CODEX_HOME (trimmed), else $HOME/.codex; neither tested nor created.
std::expected<std::filesystem::path, std::string> resolve_codex_home(const CodexEnvironment& env);

// The bin folder of npm's global prefix: $npm_config_prefix, the `prefix`
// of ~/.npmrc, else npm's default, the folder of the `node` found in PATH
// (links resolved), else /usr/local/bin.
std::filesystem::path npm_global_bin_dir(const CodexEnvironment& env);

// Component-wise equality of folder paths: repeated and trailing "/" and "."
// components do not count (except a leading "."); ".." counts as written.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zazava::codex_setup
