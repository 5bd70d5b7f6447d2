#pragma once
// A workspace as the application state keeps it: a folder bound to the agent.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/record.h"

namespace zazava::workspaces {

struct WorkspaceEntry {
  std::string id;
  std::string name;
  std::string path;  // the agent's working directory
  std::optional<std::string> codex_bin;
  std::uint64_t created_at = 0;
  bool pinned = false;
  std::optional<std::string> default_profile_id;
  // Thread membership lists; carried through unchanged by the agent session
  // code (the workspace store gives them their record types).
  std::vector<boost::json::value> imported_threads;
  std::vector<boost::json::value> pinned_thread_ids;
  std::vector<boost::json::value> hidden_thread_ids;
  std::vector<boost::json::value> thread_profile_preferences;
};

}  // namespace zazava::workspaces

template <>
struct zazava::json::RecordTraits<zazava::workspaces::WorkspaceEntry> {
  using R = zazava::workspaces::WorkspaceEntry;
  static constexpr std::string_view name = "WorkspaceEntry";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(),
                 field("name", &R::name).required(),
                 field("path", &R::path).required(),
                 field("codexBin", &R::codex_bin),
                 field("createdAt", &R::created_at),
                 field("pinned", &R::pinned),
                 field("defaultProfileId", &R::default_profile_id),
                 field("importedThreads", &R::imported_threads),
                 field("pinnedThreadIds", &R::pinned_thread_ids),
                 field("hiddenThreadIds", &R::hidden_thread_ids),
                 field("threadProfilePreferences", &R::thread_profile_preferences)};
};
