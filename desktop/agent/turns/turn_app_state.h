#pragma once
// What the turn road reaches besides the thread state: the per-thread
// Vantor store, the registries it keeps, the road of agent events (for the
// user-ingress event) and the turn telemetry.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/util/guarded.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/agent/telemetry/turn_telemetry_tracker.h"
#include "desktop/agent/threads/thread_app_state.h"
#include "desktop/agent/turns/active_turn_set.h"
#include "desktop/agent/turns/turn_registries.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::agent {

inline constexpr std::string_view kModelInstructionsDocument = "model_instructions_thread_store";
inline constexpr std::string_view kModelInstructionsUpdatedEvent =
    "zazava://model-instructions-thread-store-updated";

struct TurnAppState {
  ThreadAppState& threads;
  // The per-thread Vantor switches, and the error of their start-up load
  // (every turn of a thread with Vantor state fails with it while set).
  util::Guarded<app_state::ModelInstructionsThreadStore>& model_instructions;
  util::Guarded<std::optional<std::string>>& model_instructions_error;
  ActiveTurnSet& active_turns;
  ThreadCommandLocks& command_locks;
  CapacityRetryRegistry& capacity_retry;
  BrowserThreadWindows& thread_windows;
  AgentEventPipeline& events;
  // Serialises read-change-save cycles of the phone message index document.
  std::mutex& mobile_message_index_lock;
  // Registers a started turn with the turn telemetry (empty: none kept).
  std::function<void(const TurnTelemetryRegistration&)> record_turn_start_telemetry;
};

}  // namespace zazava::agent
