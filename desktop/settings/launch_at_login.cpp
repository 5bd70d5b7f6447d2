#include "desktop/settings/launch_at_login.h"

#include <system_error>

#include <fmt/format.h>
#include <fmt/std.h>

#include "common/process/environment.h"
#include "common/util/atomic_file.h"
#include "desktop/platform/app_paths.h"

namespace zazava::settings {
namespace {

constexpr unsigned kEntryMode = 0644;

// The Exec value of a desktop entry: the path quoted as one argument (the
// Exec rules escape " ` $ \ inside quotes, and % as %%), then escaped again as
// a desktop-entry string value (\ becomes \\).
std::string exec_value(const std::filesystem::path& executable) {
  std::string quoted = "\"";
  for (char c : executable.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    if (c == '\n') {
      value += "\\n";
      continue;
    }
    value += c;
  }
  return value;
}

std::string entry_text(const std::filesystem::path& executable) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Zazava\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      exec_value(executable));
}

// Key lookups in the [Desktop Entry] group; other groups are ignored.
bool entry_says(std::string_view text, std::string_view key, std::string_view value) {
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
    if (!in_entry_group) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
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

}  // namespace

XdgAutostart::XdgAutostart(std::filesystem::path entry_path, std::filesystem::path executable)
    : entry_path_(std::move(entry_path)), executable_(std::move(executable)) {}

std::expected<XdgAutostart, std::string> XdgAutostart::for_current_program() {
  const auto paths = platform::resolve_app_paths(process::current_environment());
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(
        fmt::format("cannot find the program's executable: {}", error.message()));
  }
  return XdgAutostart(
      paths.config_home / "autostart" / (std::string(platform::kAppIdentifier) + ".desktop"),
      std::move(executable));
}

std::expected<bool, std::string> XdgAutostart::is_enabled() const {
  std::error_code error;
  if (!std::filesystem::exists(entry_path_, error)) {
    if (error) {
      return std::unexpected(
          fmt::format("failed to check autostart entry {}: {}", entry_path_, error.message()));
    }
    return false;
  }
  auto text = read_file(entry_path_);
  if (!text) return std::unexpected(std::move(text.error()));
  return !entry_says(*text, "Hidden", "true") &&
         !entry_says(*text, "X-GNOME-Autostart-enabled", "false");
}

std::expected<void, std::string> XdgAutostart::enable() {
  std::error_code error;
  std::filesystem::create_directories(entry_path_.parent_path(), error);
  if (error) {
    return std::unexpected(
        fmt::format("failed to create {}: {}", entry_path_.parent_path(), error.message()));
  }
  return write_file_atomically(entry_path_, entry_text(executable_), kEntryMode);
}

std::expected<void, std::string> XdgAutostart::disable() {
  std::error_code error;
  std::filesystem::remove(entry_path_, error);
  if (error) {
    return std::unexpected(
        fmt::format("failed to remove autostart entry {}: {}", entry_path_, error.message()));
  }
  return {};
}

std::expected<bool, std::string> get_launch_on_startup_enabled(const StartAtLogin& facility) {
  return facility.is_enabled();
}

std::expected<bool, std::string> set_launch_on_startup_enabled(StartAtLogin& facility,
                                                               bool enabled) {
  auto changed = enabled ? facility.enable() : facility.disable();
  if (!changed) return std::unexpected(std::move(changed.error()));
  return facility.is_enabled();
}

}  // namespace zazava::settings
