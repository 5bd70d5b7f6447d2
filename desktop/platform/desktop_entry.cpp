#include "desktop/platform/desktop_entry.h"

#include "desktop/platform/app_paths.h"

namespace zazava::platform {

std::string quote_exec_argument(std::string_view argument) {
  if (argument.size() == 2 && argument[0] == '%') return std::string(argument);
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`=%";
  const bool needs_quotes =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string quoted;
  if (needs_quotes) quoted.push_back('"');
  for (char c : argument) {
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted.push_back('\\');
    if (c == '%') quoted.push_back('%');  // a literal percent sign is written %%
    quoted.push_back(c);
  }
  if (needs_quotes) quoted.push_back('"');
  // The value of a key is itself a string: its backslashes are escaped again.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

std::string desktop_entry_text(std::string_view name, const std::vector<std::string>& exec,
                               const std::vector<std::string>& extra_lines) {
  std::string text = "[Desktop Entry]\nType=Application\nName=";
  text.append(name);
  text.append("\nExec=");
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (i > 0) text.push_back(' ');
    text.append(quote_exec_argument(exec[i]));
  }
  text.push_back('\n');
  for (const auto& line : extra_lines)
    text.append(line).push_back('\n');
  return text;
}

bool desktop_entry_sets(std::string_view text, std::string_view key, std::string_view value) {
  bool in_entry_group = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_entry_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_entry_group || equals == std::string_view::npos) continue;
    auto name = line.substr(0, equals);
    auto found = line.substr(equals + 1);
    while (!name.empty() && name.back() == ' ')
      name.remove_suffix(1);
    while (!found.empty() && found.front() == ' ')
      found.remove_prefix(1);
    if (name == key && found == value) return true;
  }
  return false;
}

std::string desktop_entry_file_name() {
  return std::string(kAppIdentifier) + ".desktop";
}

}  // namespace zazava::platform
