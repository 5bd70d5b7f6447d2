// Finding the programs of the "open in" catalogue on this machine.

#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "common/text/base64.h"
#include "common/text/unicode_text.h"
#include "common/util/regular_file.h"
#include "desktop/workspaces/open_targets.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

// One program of the catalogue. Candidates are absolute paths below the
// system root, or "~/..." below the user's home.
struct CatalogueEntry {
  std::string_view id;
  std::string_view label;
  std::string_view kind;
  std::vector<std::string> args;
  std::vector<std::string> commands;
  // Editors whose PATH command is a launcher script: the editor's own
  // executable name (the launcher rule applies); empty for the others.
  std::string_view executable_name;
  std::vector<std::string> candidates;
};

// The programs probed before the file manager and the terminal, in order
// (the JetBrains IDEs stand where a Windows machine has Visual Studio).
std::vector<CatalogueEntry> programs_before_file_manager() {
  auto jetbrains = [](std::string_view id, std::string_view label, std::string_view command,
                      std::string_view folder) {
    const std::string cmd(command);
    return CatalogueEntry{id,
                          label,
                          "ide",
                          {},
                          {cmd, cmd + ".sh"},
                          {},
                          {"/opt/" + std::string(folder) + "/bin/" + cmd + ".sh",
                           "~/.local/share/JetBrains/Toolbox/scripts/" + cmd, "/snap/bin/" + cmd}};
  };
  return {
      {"vscode",
       "VS Code",
       "editor",
       {"--new-window"},
       {"code"},
       "code",
       {"/usr/share/code/code", "/opt/visual-studio-code/code",
        "/snap/code/current/usr/share/code/code"}},
      {"cursor",
       "Cursor",
       "editor",
       {"--new-window"},
       {"cursor"},
       "cursor",
       {"/usr/share/cursor/cursor", "/opt/cursor/cursor", "/opt/Cursor/cursor"}},
      jetbrains("intellij-idea", "IntelliJ IDEA", "idea", "idea"),
      jetbrains("pycharm", "PyCharm", "pycharm", "pycharm"),
      jetbrains("webstorm", "WebStorm", "webstorm", "webstorm"),
      jetbrains("clion", "CLion", "clion", "clion"),
      jetbrains("goland", "GoLand", "goland", "goland"),
      {"zed",
       "Zed",
       "editor",
       {},
       {"zed", "zeditor"},
       {},
       {"~/.local/bin/zed", "~/.local/zed.app/bin/zed"}},
      {"antigravity",
       "Antigravity",
       "editor",
       {},
       {"antigravity"},
       {},
       {"/usr/share/antigravity/antigravity"}},
      {"github-desktop",
       "GitHub Desktop",
       "desktopGit",
       {},
       {"github-desktop"},
       {},
       {"/opt/GitHub Desktop/github-desktop", "/usr/lib/github-desktop/github-desktop"}},
  };
}

// The programs probed after the terminal.
std::vector<CatalogueEntry> programs_after_terminal() {
  return {
      {"android-studio",
       "Android Studio",
       "ide",
       {},
       {"android-studio", "studio.sh"},
       {},
       {"/opt/android-studio/bin/studio.sh", "~/android-studio/bin/studio.sh",
        "/snap/bin/android-studio"}},
  };
}

// The terminal emulators tried, in order; the first one found is the target.
constexpr std::string_view kTerminals[] = {
    "x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "kitty",
    "alacritty",           "wezterm",        "xterm"};

std::string env_value(const process::Environment& env, std::string_view name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

// "~/x" below HOME (none without one), "/x" below the system root.
std::optional<fs::path> place(std::string_view candidate, const fs::path& system_root,
                              const process::Environment& env) {
  if (candidate.starts_with("~/")) {
    const std::string home = env_value(env, "HOME");
    if (home.empty() || home.front() != '/') return std::nullopt;
    return fs::path(home) / candidate.substr(2);
  }
  return system_root / fs::path(candidate).relative_path();
}

std::vector<fs::path> places(const std::vector<std::string>& candidates,
                             const fs::path& system_root, const process::Environment& env) {
  std::vector<fs::path> out;
  for (const auto& candidate : candidates) {
    if (auto path = place(candidate, system_root, env)) out.push_back(*path);
  }
  return out;
}

OpenTarget build_open_target(const CatalogueEntry& entry, const ResolvedExecutable& found,
                             const process::Environment& env) {
  OpenTarget target;
  target.id = std::string(entry.id);
  target.label = std::string(entry.label);
  target.kind = std::string(entry.kind);
  target.executable_path = text::to_valid_utf8(found.path.native());
  target.command = target.executable_path;
  target.args = entry.args;
  target.source = found.source;
  target.icon_data_url = program_icon_data_url(found.path, env);
  return target;
}

std::optional<std::string> read_small_file(const fs::path& path, std::size_t limit) {
  auto bytes = read_regular_file(path, limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<fs::path> data_dirs(const process::Environment& env) {
  std::vector<fs::path> dirs;
  const std::string data_home = env_value(env, "XDG_DATA_HOME");
  const std::string home = env_value(env, "HOME");
  if (!data_home.empty()) {
    dirs.emplace_back(data_home);
  } else if (!home.empty()) {
    dirs.push_back(fs::path(home) / ".local" / "share");
  }
  std::string system = env_value(env, "XDG_DATA_DIRS");
  if (system.empty()) system = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= system.size()) {
    const std::size_t colon = std::min(system.find(':', start), system.size());
    const std::string dir = system.substr(start, colon - start);
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    start = colon + 1;
  }
  return dirs;
}

std::optional<std::string> desktop_entry_icon(const std::string& program_name,
                                              const std::vector<fs::path>& dirs) {
  for (const auto& dir : dirs) {
    std::error_code error;
    fs::directory_iterator entries(dir / "applications", error);
    if (error) continue;
    for (const auto& entry : entries) {
      if (entry.path().extension() != ".desktop") continue;
      auto text = read_small_file(entry.path(), 64 * 1024);
      if (!text) continue;
      std::optional<std::string> icon;
      bool execs_program = false;
      std::istringstream lines(*text);
      std::string line;
      while (std::getline(lines, line)) {
        if (line.starts_with("[") && line != "[Desktop Entry]") break;
        if (line.starts_with("Icon=")) icon = line.substr(5);
        if (line.starts_with("Exec=")) {
          std::string command = line.substr(5);
          command = command.substr(0, command.find(' '));
          if (!command.empty() && command.front() == '"') command = command.substr(1);
          if (!command.empty() && command.back() == '"') command.pop_back();
          execs_program = fs::path(command).filename() == program_name;
        }
      }
      if (execs_program && icon) return icon;
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_runnable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> find_executable_on_path(std::string_view name,
                                                std::string_view path_value) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  while (start <= path_value.size()) {
    const std::size_t colon = std::min(path_value.find(':', start), path_value.size());
    const std::string_view dir = path_value.substr(start, colon - start);
    start = colon + 1;
    if (dir.empty() || dir.front() != '/') continue;
    const fs::path candidate = fs::path(dir) / name;
    if (is_runnable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<ResolvedExecutable> resolve_executable(std::string_view command,
                                                     const std::vector<fs::path>& candidates,
                                                     std::string_view path_value) {
  for (const auto& candidate : candidates) {
    if (is_runnable_file(candidate)) return ResolvedExecutable{candidate, "wellKnownPath"};
  }
  if (auto found = find_executable_on_path(command, path_value)) {
    return ResolvedExecutable{*found, "path"};
  }
  return std::nullopt;
}

std::optional<ResolvedExecutable> resolve_editor_executable(
    const std::vector<std::string>& commands, std::string_view executable_name,
    const std::vector<fs::path>& candidates, std::string_view path_value) {
  for (const auto& candidate : candidates) {
    if (is_runnable_file(candidate)) return ResolvedExecutable{candidate, "wellKnownPath"};
  }
  for (const auto& command : commands) {
    auto hit = find_executable_on_path(command, path_value);
    if (!hit) continue;
    // A launcher on the PATH is usually a link into the editor's folder.
    std::error_code error;
    const fs::path resolved = fs::canonical(*hit, error);
    const fs::path real = error ? *hit : resolved;
    // A launcher in the "bin" folder beside the editor (on Linux it usually
    // has the editor's own name, so this comes first).
    const fs::path folder = real.parent_path();
    if (folder.filename() == "bin" && folder.has_parent_path()) {
      const fs::path editor = folder.parent_path() / executable_name;
      if (is_runnable_file(editor)) return ResolvedExecutable{editor, "pathLauncher"};
    }
    if (real.filename() == executable_name) return ResolvedExecutable{real, "pathLauncher"};
    // The command itself starts the editor.
    return ResolvedExecutable{*hit, "path"};
  }
  return std::nullopt;
}

std::optional<std::string> program_icon_data_url(const fs::path& executable,
                                                 const process::Environment& env) {
  const auto dirs = data_dirs(env);
  auto icon = desktop_entry_icon(executable.filename().string(), dirs);
  if (!icon) return std::nullopt;
  std::vector<fs::path> files;
  if (fs::path(*icon).is_absolute()) {
    files.emplace_back(*icon);
  } else {
    for (const auto& dir : dirs) {
      for (const char* size : {"48x48", "64x64", "32x32", "128x128", "256x256"}) {
        files.push_back(dir / "icons" / "hicolor" / size / "apps" / (*icon + ".png"));
      }
      files.push_back(dir / "pixmaps" / (*icon + ".png"));
    }
  }
  for (const auto& file : files) {
    if (file.extension() != ".png") continue;
    auto bytes = read_small_file(file, 1024 * 1024);
    if (bytes && bytes->starts_with("\x89PNG")) {
      return "data:image/png;base64," + text::base64_encode(*bytes);
    }
  }
  return std::nullopt;
}

std::vector<OpenTarget> discover_open_targets(const process::Environment& env,
                                              const fs::path& system_root) {
  const std::string path_value = env_value(env, "PATH");
  std::vector<OpenTarget> targets;
  std::set<std::string, std::less<>> ids;
  auto add = [&](OpenTarget target) {
    if (ids.insert(target.id).second) targets.push_back(std::move(target));
  };
  auto probe = [&](const CatalogueEntry& entry) {
    const auto candidates = places(entry.candidates, system_root, env);
    std::optional<ResolvedExecutable> found;
    if (!entry.executable_name.empty()) {
      found =
          resolve_editor_executable(entry.commands, entry.executable_name, candidates, path_value);
    } else {
      for (const auto& command : entry.commands) {
        found = resolve_executable(command, candidates, path_value);
        if (found) break;
      }
    }
    if (found) add(build_open_target(entry, *found, env));
  };
  for (const auto& entry : programs_before_file_manager())
    probe(entry);

  const CatalogueEntry file_manager{"file-explorer", "File Manager", "fileManager", {}, {}, {}, {}};
  if (auto xdg_open =
          resolve_executable("xdg-open", {system_root / "usr/bin/xdg-open"}, path_value)) {
    add(build_open_target(file_manager, *xdg_open, env));
  } else {
    OpenTarget fallback;
    fallback.id = "file-explorer";
    fallback.label = "File Manager";
    fallback.kind = "fileManager";
    fallback.command = "xdg-open";
    fallback.source = "system";
    add(std::move(fallback));
  }

  for (std::string_view terminal : kTerminals) {
    const CatalogueEntry entry{"terminal", "Terminal", "terminal", {}, {}, {}, {}};
    if (auto found =
            resolve_executable(terminal, {system_root / "usr/bin" / terminal}, path_value)) {
      add(build_open_target(entry, *found, env));
      break;
    }
  }

  for (const auto& entry : programs_after_terminal())
    probe(entry);
  return targets;
}

}  // namespace zazava::workspaces
