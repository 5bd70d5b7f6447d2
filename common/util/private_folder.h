#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace zazava {

// mkdir -p whose new folders are the user's alone (mode 0700): what the
// programs keep (logs, state, caches) describes the user's work. Folders that
// exist already keep their mode. The error names the folder and the reason.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// The same, and `dir` itself is tightened to 0700 when it exists already (an
// older run may have left it open to others): for the folders a program owns
// outright, such as its data folder and the folders inside it.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace zazava
