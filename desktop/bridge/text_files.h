#pragma once

// The small file operations of the bridge's own commands: reading a text
// file, reading the user's Codex configuration and writing a launcher script
// (with an optional placeholder provider in that configuration).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zazava::bridge {

// The largest text file these commands read: the whole text goes to the
// front end in one reply, and a file past this is no text meant for it.
inline constexpr std::uint64_t kTextFileReadLimit = 16 * 1024 * 1024;

inline constexpr std::string_view kNoHomeFolderText = "无法解析用户主目录";
inline constexpr std::string_view kBadPlaceholderNameText =
    "占位 Provider 名仅支持字母、数字、-、_";

// The whole regular file as UTF-8 text (a byte-order mark kept), at most
// kTextFileReadLimit bytes; any failure gives "Failed to read {path}:
// {reason}" with the path exactly as given.
std::expected<std::string, std::string> read_whole_text_file(std::string_view path);

// "config.toml" in ".codex" of the user's home (USERPROFILE, else HOME; a
// set but empty variable counts). A missing file reads as empty text.
std::expected<std::string, std::string> read_codex_config_text();

// Writes `content` unchanged to `path` (parent folders created) and returns
// the path; a path with NUL is refused before anything is written. With a placeholder name that is
// not blank, first makes sure the Codex configuration holds a provider section of that name.
std::expected<std::string, std::string> write_profile_config_toml(
    std::string_view path, std::string_view content,
    const std::optional<std::string>& placeholder_provider_name);

}  // namespace zazava::bridge
