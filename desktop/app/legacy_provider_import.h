#pragma once

// The settings record and the provider and supplier stores of the one-time
// import of the older JSON files. Their older forms depend on each other:
// before the supplier store existed, a provider's endpoint lived in the older
// combined provider file or only in the settings' launch profiles, and the
// launch profiles are rebuilt from whatever stores result.

#include "desktop/app_state_db/legacy_import.h"

namespace zazava::app {

// Each of the three records comes from its older file when that reads, else
// from the database's document (read as start-up reads it), else is empty.
// With no supplier, the older combined provider file is split into both
// stores when it carries endpoints; with no provider either, the launch
// profiles are turned into both. The launch profiles are then synced with
// the stores. An unreadable older file or document keeps its text beside
// the document it would have become.
app_state::SettingsAndProviderDocuments carry_legacy_settings_and_providers(
    const app_state::AppStatePool& pool, const app_state::LegacyStorePaths& paths,
    const app_state::StoredSettingsAndProviders& stored);

}  // namespace zazava::app
