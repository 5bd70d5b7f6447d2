#include "desktop/codex_setup/codex_version.h"

#include <fmt/format.h>

#include <charconv>

#include "common/text/unicode_text.h"

namespace zazava::codex_setup {

namespace {

std::optional<std::uint64_t> parse_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::optional<CodexVersion> parse_codex_version(std::string_view text) {
  text = text::trim_white_space(text);
  std::optional<std::uint64_t> parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    parts[i] = parse_part(text.substr(0, dot));
    if (!parts[i]) return std::nullopt;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return CodexVersion{*parts[0], *parts[1], *parts[2]};
}

std::optional<std::string> extract_codex_version(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_token_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_token_char(text[i]))
      ++i;
    std::string_view token = text.substr(start, i - start);
    while (token.starts_with("rust-v"))
      token.remove_prefix(6);
    while (token.starts_with('v'))
      token.remove_prefix(1);
    if (parse_codex_version(token)) return std::string(token);
  }
  return std::nullopt;
}

std::expected<std::string, std::string> normalize_codex_release_tag(std::string_view tag) {
  std::string_view trimmed = text::trim_white_space(tag);
  for (std::string_view prefix : {std::string_view("rust-v"), std::string_view("v")}) {
    if (trimmed.starts_with(prefix)) {
      std::string_view rest = trimmed.substr(prefix.size());
      if (parse_codex_version(rest)) return std::string(rest);
    }
  }
  if (parse_codex_version(trimmed)) return std::string(trimmed);
  return std::unexpected(fmt::format("failed to parse latest Codex release tag `{}`", trimmed));
}

bool is_newer_codex_version(std::string_view current, std::string_view latest) {
  auto a = parse_codex_version(current);
  auto b = parse_codex_version(latest);
  return a && b && *b > *a;
}

std::expected<std::string, std::string> validate_codex_release_manifest(
    const CodexReleaseInfo& manifest) {
  if (manifest.schema_version != 1) {
    return std::unexpected(
        fmt::format("unsupported Codex release manifest schema {}", manifest.schema_version));
  }
  if (manifest.repository != kCodexReleaseRepository) {
    return std::unexpected(
        fmt::format("unexpected Codex release repository `{}`", manifest.repository));
  }
  auto tag_version = normalize_codex_release_tag(manifest.tag_name);
  if (!tag_version) return std::unexpected(std::move(tag_version.error()));
  std::string_view version = text::trim_white_space(manifest.version);
  if (version == *tag_version && parse_codex_version(version)) return std::string(version);
  return std::unexpected(fmt::format("Codex release manifest version `{}` does not match tag `{}`",
                                     version, manifest.tag_name));
}

}  // namespace zazava::codex_setup
