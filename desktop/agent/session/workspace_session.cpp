#include "desktop/agent/session/workspace_session.h"

#include <fmt/format.h>

#include <boost/json/serialize.hpp>

#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {

WorkspaceSession::WorkspaceSession(asio::any_io_executor executor, SessionTransport transport,
                                   app_state::WorkspaceEntry workspace, std::string profile_id,
                                   std::string runtime_fingerprint)
    : child_lock(executor),
      stdin_lock(executor),
      instructions_lock(executor),
      reopen_lock(executor),
      stream_task_lock(executor),
      executor_(executor),
      transport_(transport),
      workspace_(std::move(workspace)),
      profile_id_(std::move(profile_id)),
      session_key_(codex_process_label(workspace_.id, profile_id_)),
      runtime_fingerprint_(std::move(runtime_fingerprint)) {}

void WorkspaceSession::note_server_request(const boost::json::value& id, std::string thread_id) {
  std::lock_guard lock(server_requests_mutex_);
  server_requests_.insert_or_assign(boost::json::serialize(id), std::move(thread_id));
}

void WorkspaceSession::forget_server_request(const boost::json::value& id) {
  std::lock_guard lock(server_requests_mutex_);
  server_requests_.erase(boost::json::serialize(id));
}

bool WorkspaceSession::has_pending_server_request(const boost::json::value& id) {
  std::lock_guard lock(server_requests_mutex_);
  return server_requests_.contains(boost::json::serialize(id));
}

std::expected<void, std::string> WorkspaceSession::take_server_request(
    const boost::json::value& id, const std::optional<std::string>& thread_id) {
  const std::string key = boost::json::serialize(id);
  std::lock_guard lock(server_requests_mutex_);
  auto it = server_requests_.find(key);
  if (it == server_requests_.end()) {
    return std::unexpected(fmt::format("no pending server request with id {}", key));
  }
  if (thread_id && it->second != *thread_id) {
    return std::unexpected(
        fmt::format("server request {} does not belong to thread {}", key, *thread_id));
  }
  server_requests_.erase(it);
  return {};
}

}  // namespace zazava::agent
