#include "desktop/settings/settings_state.h"

#include <utility>

namespace zazava::settings {

SettingsState::SettingsState(AppSettings initial)
    : settings_(std::move(initial)),
      browser_extensions_enabled_(settings_.browser_extensions_enabled) {}

AppSettings SettingsState::current() const {
  std::lock_guard lock(settings_lock_);
  return settings_;
}

void SettingsState::replace(AppSettings settings) {
  std::lock_guard lock(settings_lock_);
  settings_ = std::move(settings);
}

}  // namespace zazava::settings
