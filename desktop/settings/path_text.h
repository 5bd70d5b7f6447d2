#pragma once

#include <filesystem>
#include <string>

namespace zazava::settings {

// A path as text with every backslash replaced by a forward slash; bytes that
// are not UTF-8 become U+FFFD. For paths shown to the front end and written
// into the agent's configuration.
std::string path_to_slash_string(const std::filesystem::path& path);

}  // namespace zazava::settings
