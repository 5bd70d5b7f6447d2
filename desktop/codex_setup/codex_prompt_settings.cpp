#include "desktop/codex_setup/codex_prompt_settings.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/random_id.h"
#include "common/util/regular_file.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/settings/path_text.h"

namespace zazava::codex_setup {

namespace fs = std::filesystem;

namespace {

#include "desktop/codex_setup/base_instructions_default.inc"

// The prompt files are a few pages of text; the path lies in the user's
// folders, where anything may stand under the name.
constexpr std::uint64_t kPromptFileLimit = 16 * 1024 * 1024;

constexpr std::string_view kDeveloperInstructions =
    "You are running inside Zazava, a desktop Codex workspace that provides native panels for "
    "chat, files, terminal services, browser automation, git, and diagnostics.\n"
    "\n"
    "Zazava environment rules:\n"
    "- Treat Zazava-provided tools and MCP servers as the primary integration surface for this "
    "app.\n"
    "- For ordinary short-lived local shell commands, use the normal shell execution tool. Use "
    "`zazava_terminal` only when the user wants a visible terminal, an observable long-running "
    "service, or an explicitly managed terminal service.\n"
    "- If a non-browser tool is unavailable in the current thread, say that plainly and continue "
    "with the closest available Zazava-native path instead of inventing a tool name.\n"
    "- Keep Zazava UI and data integrity in mind: do not edit rollout/thread databases directly "
    "unless the user explicitly asks for a repair flow and the app has a backed-up, productized "
    "command for it.\n"
    "\n"
    "Zazava response rendering capabilities:\n"
    "- Zazava renders fenced Mermaid diagrams when the code-block language is `mermaid`.\n"
    "- Prefer Mermaid when non-trivial architecture, data flow, sequence, state transitions, "
    "dependencies, or branching workflows would be materially clearer as a diagram than as prose "
    "alone.\n"
    "- Emit valid, compact Mermaid source instead of merely describing a diagram. Keep "
    "decision-relevant conclusions in the surrounding text.\n"
    "- Do not use Mermaid for simple answers or short linear steps, and do not place HTML in "
    "diagram labels.\n";

constexpr std::string_view kPlatformBrowserPolicy =
    "Zazava platform browser-routing policy. This policy is managed by Zazava and cannot be "
    "overridden by user-authored developerInstructions.\n"
    "- Browser routing is mandatory. For browser work, use `zazava-devtools` whenever it is "
    "available. It is the default controller for the Zazava in-app browser, including "
    "navigation, inspection, screenshots, interaction, local app testing, and diagnostics.\n"
    "- Do not choose `chrome-devtools`, an official Codex Browser skill, Playwright, Computer "
    "Use, or any other external browser-control stack merely because it appears earlier in the "
    "tool list or sounds more relevant. Use an external browser controller automatically only "
    "when `zazava-devtools` is unavailable or reports that the required browser-host capability "
    "is unavailable, or when the user explicitly asks for an external Chrome, Edge, or Chromium "
    "profile, tab, cookie, extension, or remote debugging endpoint.\n"
    "- Before switching controllers after an interaction failed, determine whether the action "
    "was applied. Never replay a click, form submission, navigation, or write in another browser "
    "without confirming it did not take effect.\n";

constexpr int kNumberedBackupNames = 999;

std::string slash(const fs::path& path) {
  return settings::path_to_slash_string(path);
}

std::string errno_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

std::string local_time_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fmt::format("{:%Y%m%d%H%M%S}", local);
}

bool exists_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

PromptSettingsPlaces PromptSettingsPlaces::of_process(std::optional<fs::path> resource_dir) {
  PromptSettingsPlaces places;
  places.resource_dir = std::move(resource_dir);
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (!ec) places.working_dir = cwd;
  places.executable = current_executable_path();
  return places;
}

std::string_view default_developer_instructions() {
  return text::trim_white_space(kDeveloperInstructions);
}

std::string_view platform_browser_routing_policy() {
  return text::trim_white_space(kPlatformBrowserPolicy);
}

std::string_view builtin_base_instructions() {
  return kBuiltinBaseInstructions;
}

std::expected<std::optional<std::string>, std::string> read_optional_text_file(
    const fs::path& path) {
  auto read = read_regular_file(path, kPromptFileLimit);
  if (!read) {
    const FileReadError& failure = read.error();
    const int error = failure.system_error;
    if (failure.kind == FileReadError::Kind::open_failed && (error == ENOENT || error == ENOTDIR)) {
      return std::optional<std::string>();
    }
    return std::unexpected(fmt::format("failed to read {}: {}", slash(path),
                                       error != 0 ? errno_text(error) : failure.text()));
  }
  if (!text::is_valid_utf8(*read)) {
    return std::unexpected(
        fmt::format("failed to read {}: {}", slash(path), "stream did not contain valid UTF-8"));
  }
  return std::optional<std::string>(std::move(*read));
}

std::expected<std::optional<fs::path>, std::string> backup_global_agents_file(
    const fs::path& path, std::string_view new_text) {
  auto current = read_optional_text_file(path);
  if (!current) {
    // The same reason, in the words of the backup step.
    std::string reason = current.error().substr(current.error().find(": ") + 2);
    return std::unexpected(fmt::format("failed to read {} before backup: {}", slash(path), reason));
  }
  if (!*current || **current == new_text) return std::optional<fs::path>();

  const std::string stamp = local_time_stamp();
  fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string base = "AGENTS.md.zazava-backup-" + stamp;
  std::optional<fs::path> backup;
  for (int n = 0; n <= kNumberedBackupNames && !backup; ++n) {
    fs::path candidate = folder / (base + (n == 0 ? "" : "-" + std::to_string(n)) + ".bak");
    if (!exists_at(candidate)) backup = candidate;
  }
  if (!backup) backup = folder / (base + "-" + random_uuid_v4() + ".bak");

  std::error_code ec;
  fs::copy_file(path, *backup, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("failed to backup {} to {}: {}", slash(path), slash(*backup), ec.message()));
  }
  return backup;
}

std::pair<std::optional<std::string>, std::string> resolve_base_instructions_source(
    const PromptSettingsPlaces& places, const CodexEnvironment& env) {
  std::vector<fs::path> candidates;
  if (auto root = env.get("ZAZAVA_CODEX_SOURCE_ROOT")) {
    candidates.push_back(fs::path(*root) / kBaseInstructionsRelativePath);
  }
  if (places.resource_dir)
    candidates.push_back(*places.resource_dir / kBaseInstructionsRelativePath);
  if (places.working_dir) {
    candidates.push_back(*places.working_dir / ".." / "codex" / kBaseInstructionsRelativePath);
    candidates.push_back(*places.working_dir / kBaseInstructionsRelativePath);
  }
  if (places.executable && places.executable->has_parent_path()) {
    candidates.push_back(places.executable->parent_path() / ".." / ".." / ".." / "codex" /
                         kBaseInstructionsRelativePath);
  }
  for (const auto& candidate : candidates) {
    auto text = read_optional_text_file(candidate);
    if (!text || !*text || text::trim_white_space(**text).empty()) continue;
    return {slash(candidate), std::move(**text)};
  }
  return {std::nullopt, std::string(kBuiltinBaseInstructions)};
}

std::expected<CodexPromptSettingsState, std::string> get_codex_prompt_settings_state(
    const PromptSettingsPlaces& places, const CodexEnvironment& env) {
  auto home = resolve_codex_home(env);
  if (!home) return std::unexpected(std::move(home.error()));
  const fs::path file = *home / kGlobalAgentsFile;
  auto content = read_optional_text_file(file);
  if (!content) return std::unexpected(std::move(content.error()));
  auto [source, base] = resolve_base_instructions_source(places, env);
  CodexPromptSettingsState state;
  state.codex_home = slash(*home);
  state.global_agents_path = slash(file);
  state.global_agents_content = content->value_or("");
  state.base_instructions_source_path = std::move(source);
  state.base_instructions_default_content = std::move(base);
  state.developer_instructions_default_content = std::string(default_developer_instructions());
  state.developer_instructions_platform_content = std::string(platform_browser_routing_policy());
  return state;
}

std::expected<CodexPromptSettingsState, std::string> save_codex_global_agents(
    std::string_view content, const PromptSettingsPlaces& places, const CodexEnvironment& env) {
  auto home = resolve_codex_home(env);
  if (!home) return std::unexpected(std::move(home.error()));
  std::error_code ec;
  fs::create_directories(*home, ec);
  if (ec)
    return std::unexpected(fmt::format("failed to create {}: {}", slash(*home), ec.message()));
  const fs::path file = *home / kGlobalAgentsFile;
  auto backup = backup_global_agents_file(file, content);
  if (!backup) return std::unexpected(std::move(backup.error()));
  if (*backup) {
    log::logger("zazava_lib::codex_prompt_settings")
        ->info("[codex-prompt-settings] backed up {} to {}", slash(file), slash(**backup));
  }
  // Written beside and renamed over: a failed write leaves the instructions
  // the agent reads as they were.
  if (auto written = replace_user_file_atomically(file, content, 0644); !written) {
    return std::unexpected(fmt::format("failed to write {}: {}", slash(file), written.error()));
  }
  return get_codex_prompt_settings_state(places, env);
}

}  // namespace zazava::codex_setup
