#pragma once
// Describing a thread known only by its id before it is imported: the thread
// as a workspace keeps an imported thread, the workspace it belongs to (one
// that lists it, else one whose folder is its folder), the profile that
// workspace prefers for it and the profiles that fit its model provider.
// Nothing is stored.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "common/json/record.h"
#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

struct ThreadImportResolution {
  std::string thread_id;
  std::string preview;
  std::optional<std::string> name;
  std::string cwd;
  std::optional<std::string> path;
  std::optional<std::string> model_provider;
  std::uint64_t created_at = 0;
  std::uint64_t updated_at = 0;
  std::optional<std::string> forked_from_id;
  std::string lookup_profile_id;
  std::optional<std::string> existing_workspace_id;
  std::optional<std::string> existing_workspace_name;
  bool already_imported = false;
  std::optional<std::string> preferred_profile_id;
  std::vector<std::string> matched_profile_ids;
};

boost::asio::awaitable<std::expected<ThreadImportResolution, std::string>> resolve_thread_import(
    ThreadAppState& state, std::string thread_id, std::optional<std::string> profile_id);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::ThreadImportResolution> {
  using R = zazava::agent::ThreadImportResolution;
  static constexpr std::string_view name = "ThreadImportResolution";
  static constexpr auto fields =
      std::tuple{field("threadId", &R::thread_id),
                 field("preview", &R::preview),
                 field("name", &R::name),
                 field("cwd", &R::cwd),
                 field("path", &R::path),
                 field("modelProvider", &R::model_provider),
                 field("createdAt", &R::created_at),
                 field("updatedAt", &R::updated_at),
                 field("forkedFromId", &R::forked_from_id),
                 field("lookupProfileId", &R::lookup_profile_id),
                 field("existingWorkspaceId", &R::existing_workspace_id),
                 field("existingWorkspaceName", &R::existing_workspace_name),
                 field("alreadyImported", &R::already_imported),
                 field("preferredProfileId", &R::preferred_profile_id),
                 field("matchedProfileIds", &R::matched_profile_ids)};
};
