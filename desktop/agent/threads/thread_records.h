#pragma once
// Records behind the thread list: the thread-list cache document
// ("thread_list_cache") and the membership of a thread in a workspace
// (a `workspace_threads` row).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/thread_list_cache_records.h"

namespace zazava::agent {

// The thread-list cache document ("thread_list_cache"); its records live
// with the app-state documents.
using app_state::ThreadListCacheEntry;
using app_state::ThreadListCacheStore;
using app_state::ThreadListCacheThread;
inline constexpr std::string_view kThreadListCacheDocument = "thread_list_cache";

// The membership of one agent thread in one workspace.
struct WorkspaceThreadRecord {
  std::string workspace_id;
  std::string thread_id;
  std::string state;   // "active" or "removed"
  std::string origin;  // "opened", "initial_exact_scan", "subtree_scan", "manual_import"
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
};

}  // namespace zazava::agent

template <>
struct zazava::json::RecordTraits<zazava::agent::WorkspaceThreadRecord> {
  using R = zazava::agent::WorkspaceThreadRecord;
  static constexpr std::string_view name = "WorkspaceThreadRecord";
  static constexpr bool positional_form = false;
  static constexpr auto fields =
      std::tuple{field("workspaceId", &R::workspace_id).required(),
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
                 field("updatedAtMs", &R::updated_at_ms).required()};
};
