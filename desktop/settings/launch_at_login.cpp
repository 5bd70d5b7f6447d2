#include "desktop/settings/launch_at_login.h"

namespace zazava::settings {

std::expected<bool, std::string> get_launch_on_startup_enabled(
    const platform::Autostart& autostart) {
  return autostart.is_enabled();
}

std::expected<bool, std::string> set_launch_on_startup_enabled(platform::Autostart& autostart,
                                                               bool enabled) {
  auto changed = enabled ? autostart.enable() : autostart.disable();
  if (!changed) return std::unexpected(std::move(changed.error()));
  return autostart.is_enabled();
}

}  // namespace zazava::settings
