#pragma once

// Starting the program when the user logs in. The registration lives with the
// desktop session alone (no settings field holds it); the front end reads and
// changes it through two commands:
//
//   get_launch_on_startup_enabled  ()                -> bool
//   set_launch_on_startup_enabled  (enabled: bool)   -> bool, read back after the change

#include <expected>
#include <filesystem>
#include <string>

namespace zazava::settings {

// The session's start-at-login facility for this program.
class StartAtLogin {
 public:
  virtual ~StartAtLogin() = default;
  virtual std::expected<bool, std::string> is_enabled() const = 0;
  // Registers the program's own executable, with no arguments, for the user.
  virtual std::expected<void, std::string> enable() = 0;
  virtual std::expected<void, std::string> disable() = 0;
};

// An XDG autostart entry: `<config home>/autostart/ai.zazava.tolmen.desktop`,
// where the config home is $XDG_CONFIG_HOME or ~/.config. Desktop sessions that
// follow the XDG autostart rules start it at login; an entry marked Hidden or
// with X-GNOME-Autostart-enabled=false (edited by the session's own settings)
// counts as disabled.
class XdgAutostart final : public StartAtLogin {
 public:
  XdgAutostart(std::filesystem::path entry_path, std::filesystem::path executable);

  // The entry of the desktop program for the current user, starting the
  // running executable.
  static std::expected<XdgAutostart, std::string> for_current_program();

  std::expected<bool, std::string> is_enabled() const override;
  std::expected<void, std::string> enable() override;
  std::expected<void, std::string> disable() override;

  const std::filesystem::path& entry_path() const { return entry_path_; }

 private:
  std::filesystem::path entry_path_;
  std::filesystem::path executable_;
};

std::expected<bool, std::string> get_launch_on_startup_enabled(const StartAtLogin& facility);

// Enables or disables, then answers what the session reports afterwards (not
// the value asked for).
std::expected<bool, std::string> set_launch_on_startup_enabled(StartAtLogin& facility,
                                                               bool enabled);

}  // namespace zazava::settings
