#pragma once
// A read-only picture of the workspace session broker and its sessions, and
// which chat tabs still refer to each (a session no tab refers to is a ghost).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "common/json/record.h"
#include "desktop/agent/session/broker_client.h"
#include "desktop/app_state_db/chat_layout_records.h"

namespace zazava::agent {

struct DetachedTabReference {
  std::optional<std::string> tab_id;
  std::optional<std::string> tab_label;
  std::optional<std::string> host_window_id;
  std::optional<std::string> window_mode;
  bool referenced_by_live_tab = false;
  bool referenced_by_persisted_tab = false;
};

// A chat tab open now, as the front end reported it.
struct LiveTabLabel {
  std::string id;
  std::string label;
};

struct DetachedWorkspaceSessionDiagnostic {
  std::string session_key;
  std::string workspace_id;
  std::string workspace_name;
  std::string workspace_path;
  std::string session_profile_id;
  std::optional<std::uint32_t> child_pid;
  bool child_alive = false;
  std::optional<std::uint64_t> created_at_ms;
  std::optional<std::uint64_t> last_activity_at_ms;
  bool referenced_by_live_tab = false;
  bool referenced_by_persisted_tab = false;
  bool ghost = true;
  std::optional<std::string> tab_id;
  std::optional<std::string> tab_label;
  std::optional<std::string> host_window_id;
  std::optional<std::string> window_mode;
};

struct DetachedWorkspaceDiagnostics {
  std::string info_path;
  bool info_file_present = false;
  bool broker_reachable = false;
  bool stale_broker_info = false;
  std::optional<std::uint32_t> broker_pid;
  std::optional<std::uint16_t> broker_port;
  std::optional<std::uint64_t> broker_started_at_ms;
  std::uint64_t total_sessions = 0;
  std::uint64_t referenced_sessions = 0;
  std::uint64_t ghost_sessions = 0;
  std::optional<std::string> last_error;
  std::vector<DetachedWorkspaceSessionDiagnostic> sessions;
};

using DetachedTabReferences = std::map<std::string, DetachedTabReference, std::less<>>;

// Keys "detached::tab::" + tab id: saved tabs in detached mode (last one
// wins), then open tabs (which only fill what is still absent).
DetachedTabReferences collect_detached_tab_references(
    const std::vector<app_state::PersistedChatTab>& saved, const std::vector<LiveTabLabel>& live);

// Rows of the broker's sessions (already sorted), counting referenced and
// ghost sessions.
void build_detached_session_rows(std::vector<DetachedWorkspaceSessionSnapshot> snapshots,
                                 const DetachedTabReferences& references,
                                 std::vector<DetachedWorkspaceSessionDiagnostic>& rows,
                                 std::uint64_t& referenced, std::uint64_t& ghosts);

DetachedWorkspaceDiagnostics broker_unavailable_diagnostics(const std::filesystem::path& info_path,
                                                            std::optional<std::string> error);

// Fails only when the broker answered its ping and then its session list
// failed; every other situation is a record. The references are collected
// only once the broker answered.
asio::awaitable<std::expected<DetachedWorkspaceDiagnostics, std::string>>
collect_detached_workspace_diagnostics(std::filesystem::path app_data_dir,
                                       std::function<DetachedTabReferences()> references);

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::DetachedWorkspaceSessionDiagnostic> {
  using R = zazava::agent::DetachedWorkspaceSessionDiagnostic;
  static constexpr std::string_view name = "DetachedWorkspaceSessionDiagnostic";
  static constexpr auto fields =
      std::tuple{field("sessionKey", &R::session_key),
                 field("workspaceId", &R::workspace_id),
                 field("workspaceName", &R::workspace_name),
                 field("workspacePath", &R::workspace_path),
                 field("sessionProfileId", &R::session_profile_id),
                 field("childPid", &R::child_pid),
                 field("childAlive", &R::child_alive),
                 field("createdAtMs", &R::created_at_ms),
                 field("lastActivityAtMs", &R::last_activity_at_ms),
                 field("referencedByLiveTab", &R::referenced_by_live_tab),
                 field("referencedByPersistedTab", &R::referenced_by_persisted_tab),
                 field("ghost", &R::ghost),
                 field("tabId", &R::tab_id),
                 field("tabLabel", &R::tab_label),
                 field("hostWindowId", &R::host_window_id),
                 field("windowMode", &R::window_mode)};
};

template <>
struct zazava::json::RecordTraits<zazava::agent::DetachedWorkspaceDiagnostics> {
  using R = zazava::agent::DetachedWorkspaceDiagnostics;
  static constexpr std::string_view name = "DetachedWorkspaceDiagnostics";
  static constexpr auto fields = std::tuple{field("infoPath", &R::info_path),
                                            field("infoFilePresent", &R::info_file_present),
                                            field("brokerReachable", &R::broker_reachable),
                                            field("staleBrokerInfo", &R::stale_broker_info),
                                            field("brokerPid", &R::broker_pid),
                                            field("brokerPort", &R::broker_port),
                                            field("brokerStartedAtMs", &R::broker_started_at_ms),
                                            field("totalSessions", &R::total_sessions),
                                            field("referencedSessions", &R::referenced_sessions),
                                            field("ghostSessions", &R::ghost_sessions),
                                            field("lastError", &R::last_error),
                                            field("sessions", &R::sessions)};
};
