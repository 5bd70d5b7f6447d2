#include "desktop/agent/session/detached_diagnostics.h"

#include <algorithm>

#include "common/text/unicode_text.h"

namespace zazava::agent {

DetachedTabReferences collect_detached_tab_references(
    const std::vector<app_state::PersistedChatTab>& saved, const std::vector<LiveTabLabel>& live) {
  DetachedTabReferences references;
  for (const auto& tab : saved) {
    if (tab.terminal_runtime_mode_override != "detached") continue;
    auto& reference = references["detached::tab::" + tab.id];
    reference.referenced_by_persisted_tab = true;
    reference.tab_id = tab.id;
    reference.tab_label = tab.label;
    reference.host_window_id = tab.host_window_id;
    reference.window_mode = tab.window_mode;
  }
  for (const auto& tab : live) {
    auto& reference = references["detached::tab::" + tab.id];
    reference.referenced_by_live_tab = true;
    if (!reference.tab_id) reference.tab_id = tab.id;
    if (!reference.tab_label) reference.tab_label = tab.label;
  }
  return references;
}

void build_detached_session_rows(std::vector<DetachedWorkspaceSessionSnapshot> snapshots,
                                 const DetachedTabReferences& references,
                                 std::vector<DetachedWorkspaceSessionDiagnostic>& rows,
                                 std::uint64_t& referenced, std::uint64_t& ghosts) {
  for (auto& snapshot : snapshots) {
    DetachedWorkspaceSessionDiagnostic row;
    auto found = references.empty() ? references.end() : references.find(snapshot.session_key);
    if (found != references.end()) {
      const auto& reference = found->second;
      row.tab_id = reference.tab_id;
      row.tab_label = reference.tab_label;
      row.host_window_id = reference.host_window_id;
      row.window_mode = reference.window_mode;
      if (reference.referenced_by_live_tab || reference.referenced_by_persisted_tab) {
        row.referenced_by_live_tab = reference.referenced_by_live_tab;
        row.referenced_by_persisted_tab = reference.referenced_by_persisted_tab;
        row.ghost = false;
      }
    }
    ++(row.ghost ? ghosts : referenced);
    row.session_key = std::move(snapshot.session_key);
    row.workspace_id = std::move(snapshot.workspace_id);
    row.workspace_name = std::move(snapshot.workspace_name);
    row.workspace_path = std::move(snapshot.workspace_path);
    row.session_profile_id = std::move(snapshot.profile_id);
    row.child_pid = snapshot.child_pid;
    row.child_alive = snapshot.child_alive;
    row.created_at_ms = snapshot.created_at_ms;
    row.last_activity_at_ms = snapshot.last_activity_at_ms;
    rows.push_back(std::move(row));
  }
}

DetachedWorkspaceDiagnostics broker_unavailable_diagnostics(const std::filesystem::path& info_path,
                                                            std::optional<std::string> error) {
  DetachedWorkspaceDiagnostics diagnostics;
  diagnostics.info_path = text::to_valid_utf8(info_path.string());
  std::error_code ec;
  diagnostics.info_file_present = std::filesystem::exists(info_path, ec);
  diagnostics.stale_broker_info = std::filesystem::exists(info_path, ec);
  diagnostics.last_error = std::move(error);
  return diagnostics;
}

asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
collect_detached_workspace_diagnostics(std::filesystem::path app_data_dir,
                                       std::function<DetachedTabReferences()> references) {
  const auto info_path = app_data_dir / kBrokerInfoFileName;
  std::error_code ec;
  (void)std::filesystem::status(info_path, ec);
  if (ec) co_return broker_unavailable_diagnostics(info_path, std::nullopt);
  auto info = read_broker_info(app_data_dir);
  if (!info) co_return broker_unavailable_diagnostics(info_path, info.error());

  DetachedWorkspaceDiagnostics diagnostics;
  diagnostics.info_path = text::to_valid_utf8(info_path.string());
  diagnostics.info_file_present = true;
  diagnostics.broker_pid = info->pid;
  diagnostics.broker_port = info->port;
  diagnostics.broker_started_at_ms = info->started_at_ms;
  if (!co_await ping_workspace_session_broker(*info)) {
    diagnostics.stale_broker_info = true;
    co_return diagnostics;
  }
  diagnostics.broker_reachable = true;
  const DetachedTabReferences tab_references = references ? references() : DetachedTabReferences{};
  auto sessions = co_await list_broker_sessions(*info);
  if (!sessions) co_return std::unexpected(sessions.error());
  sort_session_snapshots(*sessions);
  diagnostics.sessions.reserve(sessions->size());
  build_detached_session_rows(std::move(*sessions), tab_references, diagnostics.sessions,
                              diagnostics.referenced_sessions, diagnostics.ghost_sessions);
  diagnostics.total_sessions = diagnostics.sessions.size();
  co_return diagnostics;
}

}  // namespace zazava::agent
