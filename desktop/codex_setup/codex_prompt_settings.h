#pragma once

// The global prompt file of the agent (AGENTS.md in its home) and the three
// built-in defaults that the user's overrides replace or extend: the agent's
// default base instructions, this program's default developer instructions,
// and the platform's browser-routing policy. The thread code that fills the
// instruction parameters uses the two texts of this program as they stand.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json/record.h"
#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup {

inline constexpr std::string_view kGlobalAgentsFile = "AGENTS.md";
inline constexpr std::string_view kBaseInstructionsRelativePath =
    "codex-rs/protocol/src/prompts/base_instructions/default.md";

struct CodexPromptSettingsState {
  std::string codex_home;
  std::string global_agents_path;
  std::string global_agents_content;
  std::optional<std::string> base_instructions_source_path;
  std::string base_instructions_default_content;
  std::string developer_instructions_default_content;
  std::string developer_instructions_platform_content;
};

// Where a source checkout of the agent may lie besides $ZAZAVA_CODEX_SOURCE_ROOT.
struct PromptSettingsPlaces {
  std::optional<std::filesystem::path> resource_dir;
  std::optional<std::filesystem::path> working_dir;
  std::optional<std::filesystem::path> executable;

  // The running program's executable and working folder, with `resource_dir`.
  static PromptSettingsPlaces of_process(std::optional<std::filesystem::path> resource_dir);
};

// The default developer instructions and the platform text, trimmed.
std::string_view default_developer_instructions();
std::string_view platform_browser_routing_policy();
// The agent's default base instructions as this program carries them.
std::string_view builtin_base_instructions();

// The file's UTF-8 text, none when it does not exist, or "failed to read {}: {}".
std::expected<std::optional<std::string>, std::string> read_optional_text_file(
    const std::filesystem::path& path);

// Copies the prompt file beside itself as AGENTS.md.zazava-backup-<local
// time>[-N].bak before it is overwritten; none when it does not exist or
// already holds `new_text`.
std::expected<std::optional<std::filesystem::path>, std::string> backup_global_agents_file(
    const std::filesystem::path& path, std::string_view new_text);

// The first base-instructions file of a source checkout that reads and is not
// blank (its forward-slash path and text), else none and the built-in copy.
std::pair<std::optional<std::string>, std::string> resolve_base_instructions_source(
    const PromptSettingsPlaces& places, const CodexEnvironment& env);

std::expected<CodexPromptSettingsState, std::string> get_codex_prompt_settings_state(
    const PromptSettingsPlaces& places, const CodexEnvironment& env);

// Backs the old text up, writes `content`, and answers the state read afresh.
std::expected<CodexPromptSettingsState, std::string> save_codex_global_agents(
    std::string_view content, const PromptSettingsPlaces& places, const CodexEnvironment& env);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexPromptSettingsState> {
  using R = zazava::codex_setup::CodexPromptSettingsState;
  static constexpr std::string_view name = "CodexPromptSettingsState";
  static constexpr auto fields = std::tuple{
      field("codexHome", &R::codex_home),
      field("globalAgentsPath", &R::global_agents_path),
      field("globalAgentsContent", &R::global_agents_content),
      field("baseInstructionsSourcePath", &R::base_instructions_source_path),
      field("baseInstructionsDefaultContent", &R::base_instructions_default_content),
      field("developerInstructionsDefaultContent", &R::developer_instructions_default_content),
      field("developerInstructionsPlatformContent", &R::developer_instructions_platform_content)};
};
