#pragma once

// Starting the program when the user logs in. The registration lives with the
// desktop session alone (no settings field holds it; the platform layer keeps
// it as an XDG autostart entry); the front end reads and changes it through
// two commands:
//
//   get_launch_on_startup_enabled  ()                -> bool
//   set_launch_on_startup_enabled  (enabled: bool)   -> bool, read back after the change

#include <expected>
#include <string>

#include "desktop/platform/shell_integration.h"

namespace zazava::settings {

std::expected<bool, std::string> get_launch_on_startup_enabled(
    const platform::Autostart& autostart);

// Enables or disables, then answers what the session reports afterwards (not
// the value asked for). A failure is the facility's text, unchanged.
std::expected<bool, std::string> set_launch_on_startup_enabled(platform::Autostart& autostart,
                                                               bool enabled);

}  // namespace zazava::settings
