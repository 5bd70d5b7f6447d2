#include "desktop/settings/settings_state.h"

#include <utility>

namespace zazava::settings {

SettingsState::SettingsState(AppSettings initial)
    : settings_(std::move(initial)),
      browser_extensions_enabled_(settings_.browser_extensions_enabled) {}

std::optional<AppSettings> SettingsState::try_current() const {
  std::unique_lock lock(settings_lock_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return settings_;
}

AppSettings SettingsState::current() const {
  std::lock_guard lock(settings_lock_);
  return settings_;
}

void SettingsState::replace(AppSettings settings) {
  std::lock_guard lock(settings_lock_);
  settings_ = std::move(settings);
}

}  // namespace zazava::settings
