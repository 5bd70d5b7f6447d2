#pragma once

// The rule that binds the Vantor instructions text of the settings to the
// per-thread Vantor switches: no thread may have its switch on while the text
// is blank. The settings commands ask before they make a changed text current.

#include <expected>
#include <optional>
#include <string>

#include "common/util/guarded.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::settings {

inline constexpr std::string_view kVantorClearRefused =
    "Vantor instructions cannot be cleared while one or more threads have Vantor enabled";

// Succeeds at once for a text that is not blank (Unicode white space). For an
// absent or blank one: fails with the store's load error when start-up
// recorded one, else with kVantorClearRefused when any thread's switch is on;
// switches pending off do not count. Changes nothing; the caller holds the
// model instructions lock, and each guard here is held only to read.
std::expected<void, std::string> sync_model_instructions_settings(
    const std::optional<std::string>& instructions,
    const util::Guarded<std::optional<std::string>>& load_error,
    const util::Guarded<app_state::ModelInstructionsThreadStore>& store);

}  // namespace zazava::settings
