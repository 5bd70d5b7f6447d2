#include "desktop/agent/session/event_journal.h"

#include <algorithm>

#include "common/util/clock.h"

namespace zazava::agent {

AppServerEvent EventJournal::journal(AppServerEvent event) {
  const std::uint64_t now = now_ms();
  {
    std::lock_guard lock(mutex_);
    event.seq = next_seq_++;
    event.emitted_at_ms = now;
    entries_.push_back(event);
    while (entries_.size() > kEventJournalCapacity)
      entries_.pop_front();
  }
  channel_.send(event);
  return event;
}

std::vector<AppServerEvent> EventJournal::read_after(std::uint64_t cursor,
                                                     std::size_t limit) const {
  std::vector<AppServerEvent> out;
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return out;
  // Entries are consecutive, so the position of a seq is arithmetic.
  const std::uint64_t first = *entries_.front().seq;
  std::size_t start = cursor < first ? 0 : static_cast<std::size_t>(cursor - first + 1);
  for (std::size_t i = start; i < entries_.size() && out.size() < limit; ++i)
    out.push_back(entries_[i]);
  return out;
}

std::uint64_t EventJournal::last_seq() const {
  std::lock_guard lock(mutex_);
  return entries_.empty() ? 0 : *entries_.back().seq;
}

std::size_t EventJournal::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace zazava::agent
