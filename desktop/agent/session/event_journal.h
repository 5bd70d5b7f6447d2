#pragma once
// The app-server event journal: the last 20,000 agent events, numbered in
// arrival order and readable by cursor, plus the agent event broadcast.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "desktop/agent/session/app_server_event.h"
#include "desktop/agent/session/async_primitives.h"

namespace zazava::agent {

inline constexpr std::size_t kEventJournalCapacity = 20'000;
inline constexpr std::size_t kAgentEventChannelCapacity = 20'000;

class EventJournal {
 public:
  // Stamps `seq` (1, 2, ...) and `emittedAtMs`, appends a copy (dropping the
  // oldest entry beyond the capacity) and broadcasts it; returns the
  // stamped event.
  AppServerEvent journal(AppServerEvent event);

  // Up to `limit` entries whose seq is greater than `cursor`, oldest first.
  // Entries already pushed out are gone: the first one returned may then
  // have a seq above cursor + 1.
  std::vector<AppServerEvent> read_after(std::uint64_t cursor, std::size_t limit) const;

  // The seq of the newest entry (0 before the first).
  std::uint64_t last_seq() const;
  std::size_t size() const;

  BroadcastChannel<AppServerEvent>& channel() { return channel_; }

 private:
  mutable std::mutex mutex_;
  std::deque<AppServerEvent> entries_;
  std::uint64_t next_seq_ = 1;  // advanced only under mutex_
  BroadcastChannel<AppServerEvent> channel_{kAgentEventChannelCapacity};
};

}  // namespace zazava::agent
