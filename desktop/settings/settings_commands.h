#pragma once

// The front end's settings commands, as plain handlers for the command bridge
// to register:
//
//   get_app_settings      ()                  -> the current record
//   update_app_settings   (settings: record)  -> the normalised record, current and stored
//   preview_app_settings  (settings: record)  -> the normalised record, current only
//   get_system_locale     ()                  -> "en-US", "zh-CN", ...
//
// The bridge decodes `settings` with read_app_settings_value (its failure is
// the bridge's argument error; nothing runs) and writes a record result with
// app_settings_to_json. Errors are passed through from the step that failed.
//
// The handlers block (SQLite, mutexes held across the hooks): run them on the
// blocking thread pool.

#include <cstdlib>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/settings_state.h"

namespace zazava::settings {

inline constexpr std::string_view kAppSettingsUpdatedEvent = "zazava://app-settings-updated";

// What a change of the settings reaches beyond the record. An empty hook
// succeeds without doing anything (for parts of the desktop not built yet).
struct SettingsHooks {
  // Refuses a Vantor instructions text that running threads cannot take
  // ("Vantor instructions cannot be cleared while one or more threads have
  // Vantor enabled"); called with the model instructions lock held; changes
  // nothing.
  std::function<std::expected<void, std::string>(const std::optional<std::string>& instructions)>
      check_model_instructions;
  // Makes the file manager's context-menu entries exist exactly when enabled.
  std::function<std::expected<void, std::string>(bool enabled)> sync_explorer_context_menu;
  // Shows or hides the dynamic-island window.
  std::function<std::expected<void, std::string>(bool enabled)> sync_dynamic_island;
  // Sends an event with a JSON payload to every window; failures are the
  // emitter's own business.
  std::function<void(std::string_view event, const std::string& payload_json)> emit_to_all_windows;
};

struct SettingsCommandContext {
  SettingsState& state;
  const app_state::AppStatePool& pool;
  const SettingsHooks& hooks;
};

AppSettings get_app_settings(const SettingsState& state);

// Normalises `settings` (a whole record: nothing is merged with the current
// one), then under the write lock: checks changed Vantor instructions, syncs
// a changed context-menu switch, makes the record current, saves it as
// `app_settings`, syncs the dynamic island and announces the record. A failed
// check or sync changes nothing; a failed save puts the previous record, flag
// and context menu back and returns the store's text.
std::expected<AppSettings, std::string> update_app_settings(const SettingsCommandContext& context,
                                                            AppSettings settings);

// As update, without the context menu and without saving: the record is
// current until the next change or the end of the program.
std::expected<AppSettings, std::string> preview_app_settings(const SettingsCommandContext& context,
                                                             AppSettings settings);

// The user's first preferred interface language as a BCP 47 tag, from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order ("de_DE.UTF-8" gives
// "de-DE"); "en-US" when none names one. `getenv` is for tests.
std::string get_system_locale(const std::function<const char*(const char*)>& getenv =
                                  [](const char* name) { return std::getenv(name); });

}  // namespace zazava::settings
