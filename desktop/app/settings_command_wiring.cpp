#include "desktop/app/settings_command_wiring.h"

// g++ 12 misreads the frame of coroutine lambdas as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "desktop/app/blocking_call.h"
#include "desktop/app/startup_bootstraps.h"
#include "desktop/settings/launch_at_login.h"
#include "desktop/settings/model_instructions_check.h"

namespace zazava::app {
namespace {

struct SettingsRecordArgs {
  settings::AppSettings settings;
};
struct LaunchOnStartupArgs {
  bool enabled = false;
};

}  // namespace
}  // namespace zazava::app

template <>
struct zazava::json::RecordTraits<zazava::app::SettingsRecordArgs> {
  static constexpr std::string_view name = "SettingsRecordArgs";
  static constexpr auto fields =
      std::tuple{field("settings", &zazava::app::SettingsRecordArgs::settings)};
};
template <>
struct zazava::json::RecordTraits<zazava::app::LaunchOnStartupArgs> {
  static constexpr std::string_view name = "LaunchOnStartupArgs";
  static constexpr auto fields =
      std::tuple{field("enabled", &zazava::app::LaunchOnStartupArgs::enabled)};
};

namespace zazava::app {

using bridge::CommandContext;
using bridge::CommandTask;
using settings::AppSettings;

settings::SettingsHooks desktop_settings_hooks(const std::shared_ptr<AppState>& state) {
  settings::SettingsHooks hooks;
  hooks.emit_to_all_windows = [windows = state->window_events](std::string_view event,
                                                               const std::string& payload_json) {
    windows->emit_json(event, payload_json);
  };
  hooks.check_model_instructions = [state](const std::optional<std::string>& instructions) {
    return settings::sync_model_instructions_settings(
        instructions, state->vantor_instructions_error, state->vantor_instructions);
  };
  hooks.sync_explorer_context_menu = [](bool enabled) {
    return sync_explorer_context_menu(enabled);
  };
  return hooks;
}

void register_settings_commands(bridge::CommandRegistry& registry, std::shared_ptr<AppState> state,
                                settings::SettingsHooks hooks, platform::Autostart& autostart,
                                boost::asio::thread_pool& blocking) {
  // The context refers to the hooks for the life of the registry.
  auto shared_hooks = std::make_shared<const settings::SettingsHooks>(std::move(hooks));
  auto context = [state, shared_hooks] {
    return settings::SettingsCommandContext{state->settings, state->app_state_db, *shared_hooks};
  };

  // The settings lock is held for the copy alone: no need to leave the loop.
  registry.add("get_app_settings", [state](const CommandContext&) -> CommandTask<AppSettings> {
    co_return settings::get_app_settings(state->settings);
  });
  registry.add<SettingsRecordArgs>(
      "update_app_settings",
      [context, &blocking](SettingsRecordArgs args,
                           const CommandContext&) -> CommandTask<AppSettings> {
        co_return co_await run_blocking(blocking, [&context, &args]() {
          return settings::update_app_settings(context(), std::move(args.settings));
        });
      });
  registry.add<SettingsRecordArgs>(
      "preview_app_settings",
      [context, &blocking](SettingsRecordArgs args,
                           const CommandContext&) -> CommandTask<AppSettings> {
        co_return co_await run_blocking(blocking, [&context, &args]() {
          return settings::preview_app_settings(context(), std::move(args.settings));
        });
      });
  registry.add("get_system_locale", [](const CommandContext&) -> CommandTask<std::string> {
    co_return settings::get_system_locale();
  });

  registry.add("get_launch_on_startup_enabled",
               [&autostart, &blocking](const CommandContext&) -> CommandTask<bool> {
                 co_return co_await run_blocking(blocking, [&autostart]() {
                   return settings::get_launch_on_startup_enabled(autostart);
                 });
               });
  registry.add<LaunchOnStartupArgs>(
      "set_launch_on_startup_enabled",
      [&autostart, &blocking](LaunchOnStartupArgs args,
                              const CommandContext&) -> CommandTask<bool> {
        co_return co_await run_blocking(blocking, [&autostart, enabled = args.enabled]() {
          return settings::set_launch_on_startup_enabled(autostart, enabled);
        });
      });
}

}  // namespace zazava::app
