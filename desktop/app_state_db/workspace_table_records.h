#pragma once

// Records of the workspace and thread tables of app-state.sqlite (workspaces,
// thread_index, workspace_threads, workspace_thread_discovery), one per row
// shape the reads return, with their JSON forms. Times are milliseconds since
// the Unix epoch; a stored negative time reads as 0.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/app_state_document_record.h"

namespace zazava::app_state {

// One thread_index row: a thread the program knows, keyed by thread alone.
struct ThreadIndexRecord {
  std::string thread_id;
  std::string cwd;
  std::optional<std::string> rollout_path;
  std::optional<std::string> name;
  std::optional<std::string> preview;
  std::optional<std::string> model_provider;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  std::optional<std::uint64_t> archived_at_ms;
  std::optional<std::string> forked_from_id;
  std::uint64_t last_synced_at_ms = 0;

  bool operator==(const ThreadIndexRecord&) const = default;
};

// The values of workspace_threads.state and .origin the writers produce.
inline constexpr std::string_view kThreadStateActive = "active";
inline constexpr std::string_view kThreadStateRemoved = "removed";
inline constexpr std::string_view kOriginManualImport = "manual_import";
inline constexpr std::string_view kOriginOpened = "opened";
inline constexpr std::string_view kOriginInitialExactScan = "initial_exact_scan";
inline constexpr std::string_view kOriginSubtreeScan = "subtree_scan";

// One workspace_threads row: a thread's membership in a workspace.
struct WorkspaceThreadRecord {
  std::string workspace_id;
  std::string thread_id;
  std::string state;
  std::string origin;
  bool pinned = false;
  std::optional<std::string> preferred_profile_id;
  std::optional<std::string> route_provider_id;
  std::optional<std::string> route_supplier_id;
  std::optional<std::string> route_session_profile_id;
  std::optional<std::string> route_model_id;
  std::optional<std::string> route_reasoning_effort;
  std::optional<std::string> route_service_tier;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> access_mode;
  std::uint64_t first_added_at_ms = 0;
  std::optional<std::uint64_t> last_opened_at_ms;
  std::optional<std::uint64_t> last_scanned_at_ms;
  std::uint64_t state_changed_at_ms = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const WorkspaceThreadRecord&) const = default;
};

// A membership row joined with its thread's index row; the thread fields are
// absent when the thread has no index row.
struct WorkspaceThreadView {
  std::string workspace_id;
  std::string thread_id;
  std::string state;
  std::string origin;
  bool pinned = false;
  std::optional<std::string> preferred_profile_id;
  std::optional<std::string> route_provider_id;
  std::optional<std::string> route_supplier_id;
  std::optional<std::string> route_session_profile_id;
  std::optional<std::string> route_model_id;
  std::optional<std::string> route_reasoning_effort;
  std::optional<std::string> route_service_tier;
  std::optional<std::string> real_provider_override;
  std::optional<std::string> access_mode;
  std::uint64_t first_added_at_ms = 0;
  std::optional<std::uint64_t> last_opened_at_ms;
  std::optional<std::uint64_t> last_scanned_at_ms;
  std::uint64_t state_changed_at_ms = 0;
  std::uint64_t membership_updated_at_ms = 0;
  std::optional<std::string> cwd;
  std::optional<std::string> rollout_path;
  std::optional<std::string> name;
  std::optional<std::string> preview;
  std::optional<std::string> model_provider;
  std::optional<std::uint64_t> created_at_ms;
  std::optional<std::uint64_t> thread_updated_at_ms;
  std::optional<std::uint64_t> archived_at_ms;
  std::optional<std::string> forked_from_id;

  bool operator==(const WorkspaceThreadView&) const = default;
};

inline constexpr std::string_view kDiscoveredByExactCwd = "provider_exact_cwd";
inline constexpr std::string_view kDiscoveredBySubtreeScan = "provider_subtree_scan";

// One workspace_thread_discovery row: a thread a workspace scan found.
struct WorkspaceThreadDiscoveryRecord {
  std::string workspace_id;
  std::string thread_id;
  std::string discovered_by;
  std::int64_t refreshed_at_ms = 0;

  bool operator==(const WorkspaceThreadDiscoveryRecord&) const = default;
};

// The route columns of one membership row.
struct PersistedThreadRoute {
  std::optional<std::string> route_provider_id;
  std::optional<std::string> route_supplier_id;
  std::optional<std::string> route_session_profile_id;
  std::optional<std::string> route_model_id;
  std::optional<std::string> route_reasoning_effort;
  std::optional<std::string> real_provider_override;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const PersistedThreadRoute&) const = default;
};

// One whole workspaces row (a data package's "app-state/workspaces.json").
struct AppWorkspaceRecord {
  std::string id;
  std::string name;
  std::string root_path;
  std::string normalized_root_path;
  bool pinned = false;
  std::optional<std::string> codex_bin;
  std::optional<std::string> default_profile_id;
  std::optional<std::uint64_t> initial_exact_scan_completed_at_ms;
  std::optional<std::uint64_t> last_exact_scan_at_ms;
  std::optional<std::uint64_t> last_subtree_scan_at_ms;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const AppWorkspaceRecord&) const = default;
};

// The three tables in full and the documents asked for (data export).
struct AppStateSnapshot {
  std::vector<AppWorkspaceRecord> workspaces;
  std::vector<ThreadIndexRecord> thread_index;
  std::vector<WorkspaceThreadRecord> workspace_threads;
  std::vector<AppStateDocumentRecord> documents;
};

}  // namespace zazava::app_state

template <>
struct zazava::json::RecordTraits<zazava::app_state::ThreadIndexRecord> {
  using R = zazava::app_state::ThreadIndexRecord;
  static constexpr std::string_view name = "ThreadIndexRecord";
  static constexpr auto fields = std::tuple{
      field("threadId", &R::thread_id).required(),
      field("cwd", &R::cwd).required(),
      field("rolloutPath", &R::rollout_path),
      field("name", &R::name),
      field("preview", &R::preview),
      field("modelProvider", &R::model_provider),
      field("createdAtMs", &R::created_at_ms).required(),
      field("updatedAtMs", &R::updated_at_ms).required(),
      field("archivedAtMs", &R::archived_at_ms),
      field("forkedFromId", &R::forked_from_id),
      field("lastSyncedAtMs", &R::last_synced_at_ms).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceThreadRecord> {
  using R = zazava::app_state::WorkspaceThreadRecord;
  static constexpr std::string_view name = "WorkspaceThreadRecord";
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id).required(),
      field("threadId", &R::thread_id).required(),
      field("state", &R::state).required(),
      field("origin", &R::origin).required(),
      field("pinned", &R::pinned).required(),
      field("preferredProfileId", &R::preferred_profile_id),
      field("routeProviderId", &R::route_provider_id),
      field("routeSupplierId", &R::route_supplier_id),
      field("routeSessionProfileId", &R::route_session_profile_id),
      field("routeModelId", &R::route_model_id),
      field("routeReasoningEffort", &R::route_reasoning_effort),
      field("routeServiceTier", &R::route_service_tier),
      field("realProviderOverride", &R::real_provider_override),
      field("accessMode", &R::access_mode),
      field("firstAddedAtMs", &R::first_added_at_ms).required(),
      field("lastOpenedAtMs", &R::last_opened_at_ms),
      field("lastScannedAtMs", &R::last_scanned_at_ms),
      field("stateChangedAtMs", &R::state_changed_at_ms).required(),
      field("updatedAtMs", &R::updated_at_ms).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceThreadView> {
  using R = zazava::app_state::WorkspaceThreadView;
  static constexpr std::string_view name = "WorkspaceThreadView";
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id).required(),
      field("threadId", &R::thread_id).required(),
      field("state", &R::state).required(),
      field("origin", &R::origin).required(),
      field("pinned", &R::pinned).required(),
      field("preferredProfileId", &R::preferred_profile_id),
      field("routeProviderId", &R::route_provider_id),
      field("routeSupplierId", &R::route_supplier_id),
      field("routeSessionProfileId", &R::route_session_profile_id),
      field("routeModelId", &R::route_model_id),
      field("routeReasoningEffort", &R::route_reasoning_effort),
      field("routeServiceTier", &R::route_service_tier),
      field("realProviderOverride", &R::real_provider_override),
      field("accessMode", &R::access_mode),
      field("firstAddedAtMs", &R::first_added_at_ms).required(),
      field("lastOpenedAtMs", &R::last_opened_at_ms),
      field("lastScannedAtMs", &R::last_scanned_at_ms),
      field("stateChangedAtMs", &R::state_changed_at_ms).required(),
      field("membershipUpdatedAtMs", &R::membership_updated_at_ms).required(),
      field("cwd", &R::cwd),
      field("rolloutPath", &R::rollout_path),
      field("name", &R::name),
      field("preview", &R::preview),
      field("modelProvider", &R::model_provider),
      field("createdAtMs", &R::created_at_ms),
      field("threadUpdatedAtMs", &R::thread_updated_at_ms),
      field("archivedAtMs", &R::archived_at_ms),
      field("forkedFromId", &R::forked_from_id),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::WorkspaceThreadDiscoveryRecord> {
  using R = zazava::app_state::WorkspaceThreadDiscoveryRecord;
  static constexpr std::string_view name = "WorkspaceThreadDiscoveryRecord";
  static constexpr auto fields = std::tuple{
      field("workspaceId", &R::workspace_id).required(),
      field("threadId", &R::thread_id).required(),
      field("discoveredBy", &R::discovered_by).required(),
      field("refreshedAtMs", &R::refreshed_at_ms).required(),
  };
};

template <>
struct zazava::json::RecordTraits<zazava::app_state::AppWorkspaceRecord> {
  using R = zazava::app_state::AppWorkspaceRecord;
  static constexpr std::string_view name = "AppWorkspaceRecord";
  // The array form carries all twelve positions (null for an absent value).
  static constexpr bool all_positions_required = true;
  static constexpr auto fields = std::tuple{
      field("id", &R::id).required(),
      field("name", &R::name).required(),
      field("rootPath", &R::root_path).required(),
      field("normalizedRootPath", &R::normalized_root_path).required(),
      field("pinned", &R::pinned).required(),
      field("codexBin", &R::codex_bin),
      field("defaultProfileId", &R::default_profile_id),
      field("initialExactScanCompletedAtMs", &R::initial_exact_scan_completed_at_ms),
      field("lastExactScanAtMs", &R::last_exact_scan_at_ms),
      field("lastSubtreeScanAtMs", &R::last_subtree_scan_at_ms),
      field("createdAtMs", &R::created_at_ms).required(),
      field("updatedAtMs", &R::updated_at_ms).required(),
  };
};
