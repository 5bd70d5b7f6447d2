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

namespace zazava::agent {

// One `workspace_threads` row joined with the thread's index row.
struct WorkspaceThreadView {
  std::string thread_id;
  std::string state;
  std::optional<std::string> preferred_profile_id;
  std::optional<std::string> route_provider_id;
  std::optional<std::string> route_supplier_id;
  std::optional<std::string> route_session_profile_id;
  std::optional<std::string> route_model_id;
  std::optional<std::string> route_service_tier;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> cwd;
  std::optional<std::string> rollout_path;
  std::optional<std::string> name;
  std::optional<std::string> preview;
  std::optional<std::string> model_provider;
  std::optional<std::string> forked_from_id;
  std::optional<std::int64_t> created_at_ms;
  std::optional<std::int64_t> thread_updated_at_ms;
  std::int64_t membership_updated_at_ms = 0;
};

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
