#pragma once
// The thread and turn side of the agent as the application state holds it:
// the state the commands reach, and the registries the turn road keeps (the
// active-turn set, the per-thread command locks, the capacity-retry threads,
// the chat window of each thread). Built once at start-up; every thread and
// turn command body and the phone and retry roads go through it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/agent/threads/thread_app_state.h"
#include "desktop/agent/turns/turn_app_state.h"

namespace zazava::agent {

struct TurnStores {
  util::Guarded<app_state::ModelInstructionsThreadStore>& model_instructions;
  util::Guarded<std::optional<std::string>>& model_instructions_error;
};

class ConversationService {
 public:
  // `active_turns` is shared with the road of agent events, which keeps it in
  // step with the agent's notifications (track_turn_activity).
  ConversationService(ThreadAppState threads, TurnStores stores, AgentEventPipeline& events,
                      std::shared_ptr<ActiveTurnSet> active_turns,
                      boost::asio::any_io_executor executor);
  ConversationService(const ConversationService&) = delete;
  ConversationService& operator=(const ConversationService&) = delete;

  ThreadAppState& threads() { return threads_; }
  TurnAppState& turns() { return turns_; }
  ActiveTurnSet& active_turns() { return *active_turns_; }
  BrowserThreadWindows& thread_windows() { return thread_windows_; }
  CapacityRetryRegistry& capacity_retry() { return capacity_retry_; }

  // Where started turns are reported for telemetry (none kept without it).
  void set_turn_start_telemetry(std::function<void(const TurnTelemetryRegistration&)> record) {
    turns_.record_turn_start_telemetry = std::move(record);
  }

 private:
  ThreadAppState threads_;
  std::shared_ptr<ActiveTurnSet> active_turns_;
  ThreadCommandLocks command_locks_;
  CapacityRetryRegistry capacity_retry_;
  BrowserThreadWindows thread_windows_;
  std::mutex mobile_message_index_lock_;
  TurnAppState turns_;
};

}  // namespace zazava::agent
