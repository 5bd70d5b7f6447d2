#pragma once
// The remote execution environments of a thread, as far as thread start and
// turn start need them: which profiles apply (the ones asked for, the
// thread's enabled attachments, or the workspace's defaults), their exec
// servers registered on the session, and the `environments` param ("local"
// first). Profiles are read from the remote environment store's JSON
// objects; exec servers reached over SSH belong to the SSH layer, which is
// not part of this program yet.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "desktop/agent/threads/thread_app_state.h"

namespace zazava::agent {

inline constexpr std::size_t kMaxThreadEnvironments = 3;
inline constexpr std::string_view kRemoteEnvironmentStoreDocument =
    "remote_codex_environment_store";

struct RemoteEnvironmentProfile {
  std::string id;
  std::string workspace_id;
  bool enabled = false;
  std::string environment_id;
  std::string exec_server_url;
  std::string remote_cwd;
  std::string mode;
};

RemoteEnvironmentProfile remote_profile_from_json(const boost::json::object& object);

// The requested ids resolved against the store (at most three; blank ids
// skipped, ids equal in lower case once).
std::expected<std::vector<RemoteEnvironmentProfile>, std::string> require_enabled_remote_profile(
    const app_state::RemoteCodexEnvironmentStore& store, std::string_view workspace_id,
    const std::vector<std::string>& profile_ids);
// The profiles named by the workspace's defaults.
std::vector<RemoteEnvironmentProfile> remote_environment_ids_for_thread(
    const app_state::RemoteCodexEnvironmentStore& store, std::string_view workspace_id);
// The thread's enabled attachments, or (no thread) the workspace's defaults.
std::vector<RemoteEnvironmentProfile> resolve_thread_remote_environments(
    ThreadAppState& state, std::string_view workspace_id,
    std::optional<std::string_view> thread_id);

// {"environmentId": "local", "cwd": local_cwd}, then one entry per profile.
std::expected<boost::json::array, std::string> build_remote_thread_environment(
    std::string_view local_cwd, const std::vector<RemoteEnvironmentProfile>& profiles);

// Starts (or reaches) and registers each profile's exec server on the
// session ("environment/add", "environment/info"); the first failure ends it.
boost::asio::awaitable<std::expected<void, std::string>> register_remote_environments(
    std::string workspace_id, SessionPtr session, std::vector<RemoteEnvironmentProfile> profiles);

// The thread's environments into `params` (`environments`); the local entry
// alone when none applies.
boost::asio::awaitable<std::expected<void, std::string>> apply_remote_environments_to_params(
    ThreadAppState& state, std::string workspace_id, std::optional<std::string> thread_id,
    std::string local_cwd, SessionPtr session, boost::json::object& params);

// The store with the thread's attachments replaced by `profiles` (pending
// state "active"); saved. With no ids given, the workspace defaults become
// the thread's attachments unless it already has some.
boost::asio::awaitable<std::expected<void, std::string>> record_thread_remote_attachments(
    ThreadAppState& state, std::string workspace_id, std::string thread_id,
    std::optional<std::vector<std::string>> profile_ids);

// The thread's enabled attachments marked active and used now; saved when
// something changed.
boost::asio::awaitable<std::expected<void, std::string>> activate_remote_thread_attachment(
    ThreadAppState& state, std::string thread_id);

}  // namespace zazava::agent
