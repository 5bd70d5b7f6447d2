#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

// Replaces a state file whole (missing parent folders made 0700, the file 0600, temporary
// file renamed into place); the error text names what failed.
std::expected<void, std::string> replace_state_file(const std::filesystem::path& path,
                                                    std::string_view text);

// The file's text; none when it does not exist; an error text otherwise.
std::expected<std::optional<std::string>, std::string> read_state_file(
    const std::filesystem::path& path);

}  // namespace zelm::target_route
