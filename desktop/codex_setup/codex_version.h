#pragma once

// Version texts of the `codex` program and of its releases: which texts are
// versions (major.minor.patch, nothing else), how a release tag becomes a
// version, how the product's release manifest is checked, and how a version
// is found in the output of `codex --version`.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "common/json/record.h"

namespace zazava::codex_setup {

inline constexpr std::string_view kCodexReleaseRepository = "dadeze/codex";

struct CodexVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  auto operator<=>(const CodexVersion&) const = default;
};

// Three dot-separated unsigned 64-bit decimals, each optionally after one
// "+"; surrounding white space is trimmed. Anything else is no version.
std::optional<CodexVersion> parse_codex_version(std::string_view text);

// The first token (a run of ASCII letters, digits, ".", "-", "_") that is a
// version once leading "rust-v" and "v" are removed.
std::optional<std::string> extract_codex_version(std::string_view text);

// "rust-v0.47.0", "v0.47.0" and "0.47.0" (trimmed) give "0.47.0"; anything
// else "failed to parse latest Codex release tag `{}`".
std::expected<std::string, std::string> normalize_codex_release_tag(std::string_view tag);

// True when both are versions and `latest` is greater than `current`.
bool is_newer_codex_version(std::string_view current, std::string_view latest);

// The product's release manifest.
struct CodexReleaseInfo {
  std::uint32_t schema_version = 0;
  std::string repository;
  std::string tag_name;
  std::string version;
};

std::expected<std::string, std::string> validate_codex_release_manifest(
    const CodexReleaseInfo& manifest);

}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexReleaseInfo> {
  using R = zazava::codex_setup::CodexReleaseInfo;
  static constexpr std::string_view name = "CodexReleaseInfo";
  static constexpr auto fields = std::tuple{field("schemaVersion", &R::schema_version).required(),
                                            field("repository", &R::repository).required(),
                                            field("tagName", &R::tag_name).required(),
                                            field("version", &R::version).required()};
};
