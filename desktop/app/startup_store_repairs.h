#pragma once

// The repairs that start-up applies to the documents it has just read
// (beside the shared routines of loaded_store_normalization.h). Each is a
// pure function of the loaded value so that it can be tested alone.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/remote_environment_store_record.h"
#include "desktop/app_state_db/risk_control_policy_records.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/settings/app_settings.h"

namespace zazava::app {

inline constexpr std::string_view kMainWindowTitle = "Zazava";
inline constexpr std::string_view kVantorInstructionsEmpty =
    "Vantor instructions are empty while one or more threads have Vantor enabled";

// The settings repairs: relay endpoint (normalised origin, or the default),
// LAN preference, access and terminal modes, and the voice model.
settings::AppSettings repair_startup_settings(settings::AppSettings settings);

// Provider and supplier clean-up; true when either store changed.
bool repair_provider_stores(app_state::ProviderStore& providers,
                            app_state::SupplierStore& suppliers);

// Snapshots with a key and plug-in id, lease and pending mark cleared, by
// key (the later of two wins).
std::map<std::string, app_state::StatusCardRuntimeSnapshot, std::less<>>
startup_status_card_snapshots(std::vector<app_state::StatusCardRuntimeSnapshot> snapshots);

// The skill store with its records normalised and version 1.
app_state::SkillSettingsStore repair_skill_settings(app_state::SkillSettingsStore store);

// The least form of the remote environment store's normalisation: version 3,
// updatedAt now; a profile id that occurs twice rejects the store.
std::expected<app_state::RemoteCodexEnvironmentStore, std::string>
normalize_remote_environment_store(app_state::RemoteCodexEnvironmentStore store, std::uint64_t now);

// The risk-control store as its logic keeps it: newest first, invalid
// policies dropped, invalid workspace scope ids cleared, updatedAt 0 set to
// now, one policy per scope.
app_state::RiskControlPolicyStore normalize_risk_control_policy_store(
    app_state::RiskControlPolicyStore store, std::uint64_t now);

// Fails with kVantorInstructionsEmpty when an entry is enabled while the
// instructions setting is blank.
std::expected<void, std::string> validate_vantor_instructions_configured(
    const app_state::ModelInstructionsThreadStore& store, const settings::AppSettings& settings);

// Version 1 and an entry for the main window.
void ensure_main_window_layout(app_state::WindowLayoutStore& layout, std::uint64_t now);

}  // namespace zazava::app
