#include "desktop/codex_setup/codex_locator.h"

#include <fstream>
#include <sstream>

#include "common/text/unicode_text.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNpmrcBytes = 64 * 1024;
constexpr std::string_view kFixedSystemFolders[] = {"/usr/local/bin", "/usr/bin", "/bin"};

// The components that count for equality, with a marker for absolute paths.
std::vector<std::string_view> folder_key(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.starts_with('/')) parts.emplace_back("/");
  std::size_t start = 0;
  bool first = true;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    const bool leading_dot = first && part == "." && !text.starts_with('/');
    if (!part.empty() && (part != "." || leading_dot)) parts.push_back(part);
    if (!part.empty()) first = false;
    start = end + 1;
  }
  return parts;
}

bool names_existing_file(const fs::path& path) {
  std::error_code ec;
  auto status = fs::status(path, ec);
  return !ec && fs::exists(status) && !fs::is_directory(status);
}

std::optional<std::string> npmrc_prefix(const fs::path& npmrc, const std::string& home) {
  std::ifstream in(npmrc, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content(kMaxNpmrcBytes, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  std::istringstream lines(content);
  std::string line;
  std::optional<std::string> prefix;
  while (std::getline(lines, line)) {
    std::string_view text = text::trim_white_space(line);
    if (!text.starts_with("prefix")) continue;
    std::string_view rest = text::trim_white_space(text.substr(6));
    if (!rest.starts_with('=')) continue;
    std::string value(text::trim_white_space(rest.substr(1)));
    if (value.starts_with("~/")) value = home + value.substr(1);
    if (value.starts_with("${HOME}")) value = home + value.substr(7);
    if (!value.empty()) prefix = value;  // the last one wins, as in npm
  }
  return prefix;
}

}  // namespace

std::string normalize_codex_value(const std::optional<std::string>& configured) {
  std::string value;
  if (configured) value = std::string(text::trim_white_space(*configured));
  if (value.empty()) return std::string(kDefaultCodexCommand);
  if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

bool is_path_like(std::string_view value) {
  return value.find('/') != std::string_view::npos;
}

std::optional<std::string_view> value_extension(std::string_view value) {
  while (value.size() > 1 && value.ends_with('/'))
    value.remove_suffix(1);
  std::size_t slash = value.rfind('/');
  std::string_view component = slash == std::string_view::npos ? value : value.substr(slash + 1);
  if (component == "..") return std::nullopt;
  std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  return folder_key(a.native()) == folder_key(b.native());
}

fs::path npm_global_bin_dir(const CodexEnvironment& env) {
  for (const char* name : {"npm_config_prefix", "NPM_CONFIG_PREFIX"}) {
    if (auto prefix = env.get_trimmed(name)) return fs::path(*prefix) / "bin";
  }
  if (auto home = env.get_trimmed("HOME")) {
    if (auto prefix = npmrc_prefix(fs::path(*home) / ".npmrc", *home)) {
      return fs::path(*prefix) / "bin";
    }
  }
  // npm's own default: the prefix of the node that runs it, whose bin
  // folder is where that node lies.
  if (auto node = process::find_executable("node", env.raw_path().value_or(""))) {
    std::error_code ec;
    fs::path real = fs::canonical(*node, ec);
    if (!ec) return real.parent_path();
  }
  return "/usr/local/bin";
}

std::vector<fs::path> codex_search_directories(const std::optional<std::string>& value,
                                               const CodexEnvironment& env) {
  std::vector<fs::path> candidates;
  auto add = [&](fs::path folder) {
    if (!folder.empty()) candidates.push_back(std::move(folder));
  };
  const auto home = env.get_trimmed("HOME");

  if (auto install_dir = env.get("CODEX_INSTALL_DIR")) add(*install_dir);
  if (home) add(fs::path(*home) / ".local" / "bin");
  if (value && !text::trim_white_space(*value).empty()) {
    fs::path configured(*value);
    if (configured.has_relative_path()) add(configured.parent_path());
  }

  if (auto path = env.raw_path()) {
    std::string_view entries = *path;
    std::size_t start = 0;
    while (start < entries.size()) {
      std::size_t end = entries.find(':', start);
      if (end == std::string_view::npos) end = entries.size();
      add(fs::path(std::string(entries.substr(start, end - start))));
      start = end + 1;
    }
  }

  add(npm_global_bin_dir(env));
  if (env.project_install_dir()) add(*env.project_install_dir());
  if (home) add(fs::path(*home) / ".cargo" / "bin");
  for (std::string_view folder : kFixedSystemFolders)
    add(fs::path(folder));

  std::vector<fs::path> unique;
  for (auto& folder : candidates) {
    bool seen = false;
    for (const auto& kept : unique) {
      if (same_folder(kept, folder)) {
        seen = true;
        break;
      }
    }
    if (!seen) unique.push_back(std::move(folder));
  }
  return unique;
}

std::optional<std::string> codex_search_path(const std::optional<std::string>& value,
                                             const CodexEnvironment& env) {
  std::string joined;
  bool first = true;
  for (const auto& folder : codex_search_directories(value, env)) {
    if (folder.native().find(':') != std::string::npos) return std::nullopt;
    if (!first) joined += ':';
    joined += folder.native();
    first = false;
  }
  return text::to_valid_utf8(joined);
}

CodexProcessCommand resolve_codex_command(const std::optional<std::string>& configured,
                                          const CodexEnvironment& env) {
  std::string value = normalize_codex_value(configured);
  CodexProcessCommand command;
  command.path = codex_search_path(value, env);
  command.program = std::move(value);
  return command;
}

process::SpawnOptions codex_spawn_options(const CodexProcessCommand& command,
                                          const CodexEnvironment& env,
                                          std::vector<std::string> args) {
  process::SpawnOptions options;
  options.program = command.program;
  options.args = command.leading_args;
  options.args.insert(options.args.end(), std::make_move_iterator(args.begin()),
                      std::make_move_iterator(args.end()));
  options.env = env.variables();
  if (command.path) (*options.env)["PATH"] = *command.path;
  options.stdin_ = process::Stdio::null();
  options.group = process::ProcessGroup::new_group();
  return options;
}

std::optional<std::string> locate_codex_executables(const std::optional<std::string>& configured,
                                                    const CodexEnvironment& env) {
  const std::string value = normalize_codex_value(configured);
  if (value.empty()) return std::nullopt;
  if (is_path_like(value)) {
    if (names_existing_file(value)) return text::to_valid_utf8(value);
    return std::nullopt;
  }
  for (const auto& folder : codex_search_directories(value, env)) {
    fs::path candidate = folder / value;
    if (names_existing_file(candidate)) return text::to_valid_utf8(candidate.native());
  }
  return std::nullopt;
}

std::expected<fs::path, std::string> resolve_codex_home(const CodexEnvironment& env) {
  if (auto home = env.get_trimmed("CODEX_HOME")) return fs::path(*home);
  if (auto home = env.get_trimmed("HOME")) return fs::path(*home) / ".codex";
  return std::unexpected(std::string(kCodexHomeUnresolved));
}

}  // namespace zazava::codex_setup
