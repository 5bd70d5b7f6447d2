#pragma once
// Writing a turn's telemetry into thread_turn_telemetry, and the notice that
// a row was written. Blocking: callers run it on a blocking pool.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>

#include "common/json/record.h"
#include "desktop/agent/telemetry/turn_telemetry_tracker.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/feature_records.h"

namespace zazava::agent {

inline constexpr std::string_view kThreadTelemetryUpdatedEventName =
    "zazava://thread-telemetry-updated";

// The notice that one turn's row was written (ids as handed over).
using ThreadTelemetryUpdatedEvent = app_state::ThreadTelemetryUpdatedEvent;

// Inserts the row, or replaces every column but created_at_ms of a stored
// row of a lower revision; the same notice whether or not the row changed.
std::expected<ThreadTelemetryUpdatedEvent, std::string> upsert_turn_telemetry(
    const app_state::AppStatePool& pool, const TurnTelemetryRecord& record);

}  // namespace zazava::agent
