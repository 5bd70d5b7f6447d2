#pragma once
// The threads this program believes are running a turn, so that two turn
// starts on one thread never both reach the agent. Turn start claims a
// thread before "turn/start" and gives the claim back when the request
// fails; the agent's turn and status notifications keep the set in step.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "desktop/bridge/app_server_event.h"

namespace zazava::agent {

class ActiveTurnSet {
 public:
  // True when the thread was not marked yet.
  bool mark(std::string_view workspace_id, std::string_view thread_id);
  void clear(std::string_view workspace_id, std::string_view thread_id);
  void set(std::string_view workspace_id, std::string_view thread_id, bool active);
  bool contains(std::string_view workspace_id, std::string_view thread_id) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> keys_;
};

// The trimmed workspace id, "::" and the trimmed thread id.
std::string thread_turn_key(std::string_view workspace_id, std::string_view thread_id);

// "turn/started" marks; "turn/completed", "turn/failed", "turn/canceled" and
// "turn/cancelled" clear; "thread/status/changed" marks for "active" and
// clears for "idle", "notLoaded" and "systemError".
void track_turn_activity(ActiveTurnSet& set, const bridge::AppServerEvent& event);

}  // namespace zazava::agent
