#pragma once

// The program's built-in agent skills: at every start each skill folder
// shipped in the program's resource folder (a folder holding SKILL.md) is
// copied into the agent's home, <codex home>/skills/<id>. A copy carries an
// ownership marker (.zazava-managed-skill.json) with a fingerprint of the
// shipped files; only a folder whose marker names this program, this format
// and this very skill is ever replaced, and only when the fingerprint
// changed. A folder of the same name without such a marker is the user's and
// is left alone. Every managed copy also gets .zazava-runtime.json, which
// tells the skill where the program's data, resources and DevTools runtime
// may lie.
//
// Skills come from the resource folder (next to the executable) only, never
// from the working folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup {

inline constexpr std::string_view kManagedSkillMarkerFile = ".zazava-managed-skill.json";
inline constexpr std::string_view kManagedSkillRuntimeFile = ".zazava-runtime.json";
inline constexpr std::string_view kManagedBy = "Zazava";

struct ManagedSkillMarker {
  std::string managed_by;
  std::uint32_t schema_version = 0;
  std::string skill_id;
  std::string fingerprint;
  std::string source;
  std::uint64_t updated_at = 0;
};

struct ManagedSkillRuntime {
  std::string managed_by = std::string(kManagedBy);
  std::uint32_t schema_version = 1;
  std::string skill_id;
  std::optional<std::string> app_data_dir;
  std::optional<std::string> app_resource_dir;
  std::vector<std::string> devtools_roots;
  std::vector<std::string> node_candidates;
  std::vector<std::string> devtools_entry_candidates;
};

struct BuiltinSkillSyncItem {
  std::string skill;
  std::string source;
  std::string target;
  std::string status;  // installed, updated, current, runtime-updated, skipped-protected
};

struct BuiltinSkillSyncReport {
  std::vector<std::string> source_roots;
  std::string codex_home;
  std::vector<BuiltinSkillSyncItem> items;
  std::uint64_t installed = 0;
  std::uint64_t updated = 0;
  std::uint64_t current = 0;
  std::uint64_t skipped = 0;
};

// What the desktop shell knows of its own places; each may be unknown.
struct BuiltinSkillPaths {
  std::optional<std::filesystem::path> resource_dir;
  std::optional<std::filesystem::path> app_data_dir;
  std::optional<std::filesystem::path> executable;
};

// Not empty, not "." or "..", no surrounding white space, and only ASCII
// letters, digits, "-", "." and "_".
bool is_valid_skill_id(std::string_view id);

// MD5 over every regular file below `source` (links passed over), in byte
// order of their relative paths: path bytes, 0x00, content, 0xFF.
std::expected<std::string, std::string> compute_skill_fingerprint(
    const std::filesystem::path& source);

// Synchronous; the report, or the text of the step that ended the run.
std::expected<BuiltinSkillSyncReport, std::string> install_builtin_skills(
    const BuiltinSkillPaths& paths, const CodexEnvironment& env);

// The start-up step: install_builtin_skills, then the summary and one line
// per skill in the log; the error text is handed back for the caller's
// warning.
std::expected<void, std::string> bootstrap_builtin_skills(const BuiltinSkillPaths& paths,
                                                          const CodexEnvironment& env);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::ManagedSkillMarker> {
  using R = zazava::codex_setup::ManagedSkillMarker;
  static constexpr std::string_view name = "ManagedSkillMarker";
  static constexpr auto fields = std::tuple{field("managedBy", &R::managed_by).required(),
                                            field("schemaVersion", &R::schema_version).required(),
                                            field("skillId", &R::skill_id).required(),
                                            field("fingerprint", &R::fingerprint).required(),
                                            field("source", &R::source).required(),
                                            field("updatedAt", &R::updated_at).required()};
};

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::ManagedSkillRuntime> {
  using R = zazava::codex_setup::ManagedSkillRuntime;
  static constexpr std::string_view name = "ManagedSkillRuntime";
  static constexpr auto fields =
      std::tuple{field("managedBy", &R::managed_by),
                 field("schemaVersion", &R::schema_version),
                 field("skillId", &R::skill_id),
                 field("appDataDir", &R::app_data_dir),
                 field("appResourceDir", &R::app_resource_dir),
                 field("devtoolsRoots", &R::devtools_roots),
                 field("nodeCandidates", &R::node_candidates),
                 field("devtoolsEntryCandidates", &R::devtools_entry_candidates)};
};
