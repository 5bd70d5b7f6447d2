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

std::string desktop_entry_file_name() {
  return std::string(kAppIdentifier) + ".desktop";
}

}  // namespace zazava::platform
