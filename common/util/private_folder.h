#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace zazava {

// mkdir -p whose new folders are the user's alone (mode 0700): what the
// programs keep (logs, state, caches) describes the user's work. Folders that
// exist already keep their mode. The error names the folder and the reason.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

}  // namespace zazava
