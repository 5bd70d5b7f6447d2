#pragma once
// Turns the agent's "thread/list" answer into the list the front end shows:
// removed and orchestration-child threads hidden, the workspace's route
// preferences and Symphony state added, remembered threads the agent did not
// list appended, newest first, and message summaries from rollout files.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "desktop/app_state_db/workspace_table_records.h"

namespace zazava::agent {

// One `workspace_threads` row joined with the thread's index row.
using app_state::WorkspaceThreadView;

// What the orchestration (Symphony) store says about threads.
struct ThreadSymphonyInfo {
  // Threads that run work units: never listed.
  std::set<std::string, std::less<>> child_thread_ids;
  // Writes the nine `symphony*` keys of one entry. Empty: the keys of a
  // thread without orchestration state.
  std::function<void(boost::json::object& entry, std::string_view thread_id)> attach_fields;
};

void attach_thread_symphony_fields(boost::json::object& entry, const ThreadSymphonyInfo& symphony,
                                   std::string_view thread_id);

std::set<std::string, std::less<>> collect_listed_thread_ids(const boost::json::array& entries);

// Stable, larger non-negative integer `updatedAt` first; anything else is 0.
void sort_thread_list_by_updated_at(boost::json::array& entries);

void assemble_thread_list(boost::json::value& answer, const std::vector<WorkspaceThreadView>& views,
                          const ThreadSymphonyInfo& symphony, std::string_view workspace_id);

void attach_rollout_message_summaries(boost::json::value& answer);

}  // namespace zazava::agent
