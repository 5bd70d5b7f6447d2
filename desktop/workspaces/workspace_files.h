#pragma once

// Read access to a workspace's files for the front end: the listing of its
// files and folders as git would show them, a text file's content, and
// whether it holds an AGENTS.md.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/workspaces/workspace_records.h"

namespace zazava::workspaces {

inline constexpr std::size_t kWorkspaceFileListLimit = 20'000;
inline constexpr std::size_t kWorkspaceFileMaxDepth = 32;
inline constexpr std::size_t kTextFileViewerLimit = 8'388'608;

// The build, cache and dependency folders never listed nor entered (name
// trimmed, ASCII letters lowered).
bool is_skipped_workspace_dir(std::string_view name);

// Walks `root` depth first without following links, honouring the ignore
// files (.gitignore and .ignore of every folder and of the root's parents,
// the repository's info/exclude, the user's global excludes file) whether or
// not the folder is a repository, down to 32 levels, and appends each file
// and folder ("/" at the end) as a path relative to `root` until `limit`
// entries are there. Error: "Failed to scan workspace files: ..." for a
// folder that cannot be read.
std::expected<void, std::string> scan_workspace_files(const std::filesystem::path& root,
                                                      std::vector<std::string>& out,
                                                      std::size_t limit);

// The sorted listing of `root` (the command list_workspace_files).
std::expected<std::vector<std::string>, std::string> list_workspace_files(
    const std::filesystem::path& root);

// The canonical path of `requested` below `root`, or "path escapes workspace
// root", or the system's text when either cannot be resolved.
std::expected<std::filesystem::path, std::string> resolve_workspace_file_path(
    const std::filesystem::path& root, std::string_view requested);

// "file is too large for the text file viewer: N bytes exceeds 8388608
// bytes", "binary files cannot be opened in the text file viewer".
std::expected<void, std::string> check_text_file_viewable(std::string_view bytes);

// The whole file at `requested` below `root` as text.
std::expected<WorkspaceFileContent, std::string> read_workspace_file(
    const std::filesystem::path& root, std::string_view requested);

bool workspace_agents_md_exists(const std::filesystem::path& root);

}  // namespace zazava::workspaces
