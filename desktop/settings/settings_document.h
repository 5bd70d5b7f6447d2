#pragma once

// The settings record in the app-state database (document `app_settings`)
// and in the settings file of older installations.
//
// Blocking (SQLite, files): run on the blocking thread pool.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/settings/app_settings.h"

namespace zazava::settings {

inline constexpr std::string_view kAppSettingsDocumentKey = "app_settings";

// The stored record, or none when no document is stored. A document that
// does not read fails with "Failed to parse app-state document `app_settings`
// JSON: " and the reader's text; the stored text stays as it is.
std::expected<std::optional<AppSettings>, std::string> load_app_settings_document(
    const app_state::AppStatePool& pool);

// Stores the record's compact JSON text with the time of the save.
// Errors: "Failed to write app-state document `app_settings`: ...".
std::expected<void, std::string> save_app_settings_document(const app_state::AppStatePool& pool,
                                                            const AppSettings& settings,
                                                            std::int64_t updated_at_ms);

// The record start-up makes current: the stored one with the start-up
// corrections applied, or default_app_settings() (with the same corrections)
// when none is stored or it cannot be read.
AppSettings load_startup_app_settings(const app_state::AppStatePool& pool);

// The older settings file ("settings.json" in the app data folder). A path
// that does not exist gives default_app_settings(); an unreadable file gives
// the read error; text that does not read gives the reader's text.
std::expected<AppSettings, std::string> read_app_settings_file(const std::filesystem::path& path);

}  // namespace zazava::settings
