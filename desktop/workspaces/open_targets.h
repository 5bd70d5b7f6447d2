#pragma once

// "Open in": the outside programs (editors, IDEs, a Git client, the file
// manager, a terminal) a workspace folder can be opened in. Discovery looks
// for each program of a fixed Linux catalogue at its usual install places and
// on the PATH, once per process (a preload thread at start-up); opening
// starts the chosen program as a detached child without a shell, with its
// standard streams on /dev/null.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "common/process/environment.h"

namespace zazava::workspaces {

struct OpenTarget {
  std::string id;
  std::string label;
  std::string kind;  // "editor", "ide", "desktopGit", "fileManager", "terminal"
  std::optional<std::string> executable_path;
  std::optional<std::string> command;
  std::optional<std::string> app_name;
  std::vector<std::string> args;
  bool available = true;
  std::string source;  // "wellKnownPath", "path", "pathLauncher", "system"
  std::optional<std::string> icon_data_url;

  bool operator==(const OpenTarget&) const = default;
};

struct ResolvedExecutable {
  std::filesystem::path path;
  std::string source;
};

// A regular file (links followed) that this user may execute.
bool is_runnable_file(const std::filesystem::path& path);

// The first runnable `name` in the absolute folders of `path_value`. Empty
// and relative PATH entries are never searched (a bare name never resolves
// against the current folder); a name holding a "/" is not looked up.
std::optional<std::filesystem::path> find_executable_on_path(std::string_view name,
                                                             std::string_view path_value);

// The first existing candidate ("wellKnownPath"), else the PATH ("path").
std::optional<ResolvedExecutable> resolve_executable(
    std::string_view command, const std::vector<std::filesystem::path>& candidates,
    std::string_view path_value);

// The candidates, else each command's PATH hit when it is the editor's own
// executable, or a launcher in a "bin" folder beside it ("pathLauncher").
std::optional<ResolvedExecutable> resolve_editor_executable(
    const std::vector<std::string>& commands, std::string_view executable_name,
    const std::vector<std::filesystem::path>& candidates, std::string_view path_value);

// The catalogue probed in order against `env` (PATH, HOME, XDG_DATA_DIRS),
// with the fixed install places below `system_root`. The file manager is
// always there (xdg-open, else the fallback record).
std::vector<OpenTarget> discover_open_targets(const process::Environment& env,
                                              const std::filesystem::path& system_root = "/");

// A PNG icon of the program from its desktop entry, as a data URL.
std::optional<std::string> program_icon_data_url(const std::filesystem::path& executable,
                                                 const process::Environment& env);

// The process-wide list: discovered once (by the preload, or by the first
// caller), then copied to every caller. A caller waits at most `wait` for a
// running discovery and then gets an empty list.
std::vector<OpenTarget> cached_open_targets(
    std::chrono::milliseconds wait = std::chrono::seconds(30));
// Starts the discovery on the thread "zazava-open-target-preload" unless the
// list is there or being discovered.
void spawn_open_target_preload();

struct LaunchRequest {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> working_dir;
};

// How `target` opens `path`.
LaunchRequest open_target_launch_request(const OpenTarget& target, const std::string& path);

// Starts the program detached (own session, stdio on /dev/null, ZAZAVA_*
// variables removed). Error: "failed to launch {program}: {error}".
std::expected<void, std::string> launch_detached_program(const LaunchRequest& request);

// The command open_workspace_target for a resolved workspace path: errors
// "open target not available: {id}", "open target has no executable: {id}"
// and those of the launch.
std::expected<void, std::string> open_workspace_in_target(const std::vector<OpenTarget>& targets,
                                                          std::string_view workspace_id,
                                                          std::string_view target_id,
                                                          const std::string& path);

}  // namespace zazava::workspaces

template <>
struct zazava::json::RecordTraits<zazava::workspaces::OpenTarget> {
  using R = zazava::workspaces::OpenTarget;
  static constexpr std::string_view name = "OpenTarget";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),           field("label", &R::label),
      field("kind", &R::kind),       field("executablePath", &R::executable_path),
      field("command", &R::command), field("appName", &R::app_name),
      field("args", &R::args),       field("available", &R::available),
      field("source", &R::source),   field("iconDataUrl", &R::icon_data_url),
  };
};
