#pragma once

// Reading the agent's release archive (a gzip-compressed tar file): only the
// one executable is taken out, nothing else of the archive ever reaches the
// disk, and the whole archive is read so that gzip's checksum is verified.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zazava::codex_setup {

// Finds the regular-file member whose final name is one of `member_names`
// (the first such member) and writes it to `destination` (created anew,
// mode 0755). Fails on a damaged archive, a missing member, a member larger
// than `max_bytes`, or a destination that exists.
std::expected<std::uint64_t, std::string> extract_release_member(
    const std::filesystem::path& archive, std::span<const std::string> member_names,
    const std::filesystem::path& destination, std::uint64_t max_bytes);

}  // namespace zazava::codex_setup
