#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zazava {

// Replaces `path` with `contents` so that a reader sees either the old or the
// new file, never a torn one: write a temporary file beside it, fsync, rename.
// The file gets `mode` (0600 by default: most of what we write holds secrets
// or state of the user alone).
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view contents,
                                                       unsigned mode = 0600);

// Rewrites a file the user owns (a tool's configuration, say) the same
// atomic way, keeping what the user chose for it: an existing file keeps its
// mode, and a symbolic link keeps pointing where it did (its target is
// replaced). A file that does not exist yet gets `new_file_mode`.
std::expected<void, std::string> replace_user_file_atomically(const std::filesystem::path& path,
                                                              std::string_view contents,
                                                              unsigned new_file_mode);

// Reads a whole file; the error names the path and the OS reason.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace zazava
