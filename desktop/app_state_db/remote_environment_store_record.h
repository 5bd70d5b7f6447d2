#pragma once

// The remote environment store (document remote_codex_environment_store),
// owned by the remote environment subsystem; its JSON form is fixed here.
//
// The profile record belongs to the remote environment code; until it lands a
// profile is held as its JSON object (any members kept as stored).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/object.hpp>

#include "common/json/record.h"

namespace zazava::app_state {

inline constexpr std::uint32_t kRemoteEnvironmentStoreVersion = 3;

struct RemoteCodexThreadAttachment {
  std::string thread_id;
  std::string profile_id;
  std::string environment_id;
  std::string cwd;
  bool enabled = true;
  std::uint64_t confirmed_at = 0;
  std::optional<std::string> pending_state;
  std::uint64_t attached_at = 0;
  std::optional<std::uint64_t> last_used_at;

  bool operator==(const RemoteCodexThreadAttachment&) const = default;
};

struct RemoteCodexWorkspaceDefault {
  std::string workspace_id;
  std::vector<std::string> profile_ids;

  bool operator==(const RemoteCodexWorkspaceDefault&) const = default;
};

struct RemoteCodexEnvironmentStore {
  std::uint32_t version = kRemoteEnvironmentStoreVersion;
  std::vector<boost::json::object> profiles;
  std::vector<RemoteCodexThreadAttachment> thread_attachments;
  std::vector<RemoteCodexWorkspaceDefault> workspace_defaults;
  std::uint64_t updated_at = 0;

  bool operator==(const RemoteCodexEnvironmentStore&) const = default;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::RemoteCodexThreadAttachment> {
  using R = zazava::app_state::RemoteCodexThreadAttachment;
  static constexpr std::string_view name = "RemoteCodexThreadAttachment";
  static constexpr auto fields = std::tuple{
      field("threadId", &R::thread_id).required(),
      field("profileId", &R::profile_id).required(),
      field("environmentId", &R::environment_id),
      field("cwd", &R::cwd),
      field("enabled", &R::enabled),
      field("confirmedAt", &R::confirmed_at),
      field("pendingState", &R::pending_state),
      field("attachedAt", &R::attached_at),
      field("lastUsedAt", &R::last_used_at),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::RemoteCodexWorkspaceDefault> {
  using R = zazava::app_state::RemoteCodexWorkspaceDefault;
  static constexpr std::string_view name = "RemoteCodexWorkspaceDefault";
  static constexpr auto fields = std::tuple{field("workspaceId", &R::workspace_id).required(),
                                            field("profileIds", &R::profile_ids)};
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::RemoteCodexEnvironmentStore> {
  using R = zazava::app_state::RemoteCodexEnvironmentStore;
  static constexpr std::string_view name = "RemoteCodexEnvironmentStore";
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("profiles", &R::profiles),
      field("threadAttachments", &R::thread_attachments),
      field("workspaceDefaults", &R::workspace_defaults),
      field("updatedAt", &R::updated_at),
  };
};
