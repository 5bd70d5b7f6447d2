#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::platform {

// Quotes one argument for the Exec key of a desktop entry (the freedesktop
// Desktop Entry rules: double quotes around arguments with reserved
// characters, backslash before " ` $ \, then the string-level escaping of
// backslashes). Field codes like %u are passed through unquoted.
std::string quote_exec_argument(std::string_view argument);

// An application entry: Type=Application, Name, Exec from `exec` (program
// first), plus further "Key=value" lines as given.
std::string desktop_entry_text(std::string_view name, const std::vector<std::string>& exec,
                               const std::vector<std::string>& extra_lines);

// Whether the [Desktop Entry] group of `text` sets `key` to `value` (other
// groups, such as actions, are not looked at).
bool desktop_entry_sets(std::string_view text, std::string_view key, std::string_view value);

// The file name of our entries: "ai.zazava.tolmen.desktop".
std::string desktop_entry_file_name();

}  // namespace zazava::platform
