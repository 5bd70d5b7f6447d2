#pragma once

// The settings commands on the command bridge: the record (read, change,
// preview), the system locale, and starting at login. Their bodies block
// (SQLite, the settings locks, the autostart entry) and run on the blocking
// thread pool.

#include <memory>

#include <boost/asio/thread_pool.hpp>

#include "desktop/app/app_state.h"
#include "desktop/bridge/command_registry.h"
#include "desktop/platform/shell_integration.h"
#include "desktop/settings/settings_commands.h"

namespace zazava::app {

// `state`, `autostart` and `blocking` outlive the registry's use.
void register_settings_commands(bridge::CommandRegistry& registry, std::shared_ptr<AppState> state,
                                settings::SettingsHooks hooks, platform::Autostart& autostart,
                                boost::asio::thread_pool& blocking);

// The hooks of the running desktop: changes are announced to every window
// through the state's window events; the file-manager menu follows its
// switch. The dynamic island and the per-thread Vantor check are left to
// their own areas (an empty hook succeeds).
settings::SettingsHooks desktop_settings_hooks(const std::shared_ptr<AppState>& state);

}  // namespace zazava::app
