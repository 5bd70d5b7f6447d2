// The workspace list: listing, adding, renaming, pinning and removing
// workspaces and hiding a workspace's thread.

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "common/util/random_id.h"
#include "common/util/regular_file.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;
using app_state::WorkspaceEntry;

constexpr std::string_view kWorkspaceNotFound = "workspace not found";
constexpr std::string_view kThreadListCacheKey = "thread_list_cache";
constexpr std::string_view kRiskControlPolicyStoreKey = "risk_control_policy_store";
constexpr std::uint64_t kMaxRiskControlRevision = 9223372036854775807ULL;

std::string not_found() {
  return std::string(kWorkspaceNotFound);
}

auto state_logger() {
  return log::logger("zazava_lib::workspaces");
}

// The folder as the workspace will keep it: absolute, links resolved.
std::optional<std::string> canonical_folder(const std::string& display_path) {
  std::error_code error;
  const fs::path canonical = fs::canonical(display_path, error);
  if (error || !fs::is_directory(canonical, error) || error) return std::nullopt;
  return canonical.string();
}

// Pinned first, oldest first, then by the full lower case of the name.
bool listed_before(const WorkspaceInfo& a, const WorkspaceInfo& b) {
  if (a.pinned != b.pinned) return a.pinned;
  if (a.created_at != b.created_at) return a.created_at < b.created_at;
  return text::to_unicode_lower(a.name) < text::to_unicode_lower(b.name);
}

}  // namespace

Workspaces::Workspaces(asio::any_io_executor executor, asio::thread_pool& blocking,
                       WorkspaceStores stores, SessionsSource sessions,
                       bridge::EventEmitter& events, WorkspaceServices services)
    : executor_(std::move(executor)),
      blocking_(blocking),
      stores_(std::move(stores)),
      sessions_source_(std::move(sessions)),
      events_(events),
      services_(std::move(services)),
      add_lock_(std::make_shared<agent::AsyncMutex>(executor_)) {
  if (!services_.symphony_child_thread_ids) {
    services_.symphony_child_thread_ids = [] { return std::expected<IdSet, std::string>(); };
  }
  if (!services_.close_workspace_terminals) {
    services_.close_workspace_terminals = [](std::string) -> Task<> { co_return Outcome{}; };
  }
  if (!services_.account_gateway_rpc) {
    services_.account_gateway_rpc = [](std::string,
                                       boost::json::object) -> Task<boost::json::value> {
      co_return std::unexpected(std::string("codex_account_gateway_not_running"));
    };
  }
  if (!services_.sync_risk_control_policies) {
    services_.sync_risk_control_policies = [](const app_state::RiskControlPolicyStore&) {
      log::logger("zazava_lib::account_gateway")
          ->info("[account-gateway risk-control] policy sync deferred: {}",
                 "codex_account_gateway_not_running");
    };
  }
}

std::expected<WorkspaceEntry, std::string> Workspaces::find_workspace(
    std::string_view workspace_id) const {
  auto map = stores_.workspaces.lock();
  auto it = map->find(std::string(workspace_id));
  if (it == map->end()) return std::unexpected(not_found());
  return it->second;
}

std::vector<std::string> Workspaces::connected_profile_ids(std::string_view workspace_id) const {
  std::vector<std::string> ids;
  if (!sessions()) return ids;
  for (const auto& [key, session] : sessions()->registry().snapshot()) {
    if (session && session->workspace_id() == workspace_id) ids.push_back(session->profile_id());
  }
  return ids;
}

std::vector<WorkspaceInfo> Workspaces::list_workspaces() const {
  std::vector<WorkspaceInfo> list;
  auto map = stores_.workspaces.lock();
  std::map<std::string, std::vector<std::string>, std::less<>> connected;
  if (auto live = sessions()) {
    for (const auto& [key, session] : live->registry().snapshot()) {
      if (session) connected[session->workspace_id()].push_back(session->profile_id());
    }
  }
  list.reserve(map->size());
  for (const auto& [id, entry] : *map) {
    auto found = connected.find(id);
    list.push_back(workspace_info_from_entry(
        entry, found == connected.end() ? std::vector<std::string>{} : found->second));
  }
  std::ranges::stable_sort(list, listed_before);
  return list;
}

Task<WorkspaceEntry> Workspaces::update_and_persist(std::string workspace_id,
                                                    WorkspaceChange change) {
  auto update = [records = &stores_.records, workspace_id, change = std::move(change)] {
    return records->update(workspace_id, change);
  };
  co_return co_await run_blocking(std::move(update));
}

Task<WorkspaceInfo> Workspaces::add_workspace(std::string path,
                                              std::optional<std::string> codex_bin,
                                              RouteSelection route) {
  const std::string display = app_state::strip_verbatim_path_prefix(path);
  if (display.empty()) co_return std::unexpected(std::string("Workspace path is required."));
  // The folder would be resolved only up to a NUL: another folder.
  if (path_has_nul(display)) co_return std::unexpected(std::string(kPathHasNulText));
  auto work9 = [display] { return canonical_folder(display); };
  const auto folder = co_await run_blocking(std::move(work9));
  if (!folder) co_return std::unexpected(std::string("Workspace path must be a folder."));
  const std::string key = app_state::normalize_path_key(*folder);
  const std::string given_key = app_state::normalize_path_key(display);

  auto add_guard = co_await add_lock_->lock();
  std::optional<WorkspaceEntry> known;
  {
    auto map = stores_.workspaces.lock();
    for (const auto& [id, entry] : *map) {
      const std::string stored = app_state::normalize_path_key(entry.path);
      if (stored == key || stored == given_key) {
        known = entry;
        break;
      }
    }
  }
  const agent::RouteRequest request{route.profile_id, route.supplier_id,
                                    route.real_provider_override, std::nullopt};
  if (known) {
    { auto released = std::move(add_guard); }
    if (!sessions()) co_return std::unexpected(std::string("agent sessions are not available"));
    auto connected = co_await sessions()->connect_workspace_inner(known->id, request);
    if (!connected) co_return std::unexpected(std::move(connected.error()));
    co_return workspace_info_from_entry(*known, connected_profile_ids(known->id));
  }

  WorkspaceEntry entry;
  entry.id = random_uuid_v4();
  entry.name = app_state::workspace_name_from_path(*folder);
  entry.path = *folder;
  entry.created_at = now_ms();
  entry.codex_bin = std::move(codex_bin);
  stores_.workspaces.lock()->emplace(entry.id, entry);
  auto forget = [this, &entry] { stores_.workspaces.lock()->erase(entry.id); };

  if (!sessions()) {
    forget();
    co_return std::unexpected(std::string("agent sessions are not available"));
  }
  auto connected = co_await sessions()->connect_workspace_inner(entry.id, request);
  if (!connected) {
    forget();
    co_return std::unexpected(std::move(connected.error()));
  }
  // Written as memory now holds it: a writer of the new workspace that came
  // in meanwhile has published its change there.
  WorkspaceChange keep = [](WorkspaceEntry&) -> Outcome { return {}; };
  auto written = co_await update_and_persist(entry.id, std::move(keep));
  if (!written) {
    // A workspace that is not in the tables is not kept as if it were.
    forget();
    co_await close_sessions_of(entry.id);
    co_return std::unexpected(std::move(written.error()));
  }
  { auto released = std::move(add_guard); }
  (void)co_await start_scan_with(entry, ScanScope::exact);
  co_return workspace_info_from_entry(entry, connected_profile_ids(entry.id));
}

Task<WorkspaceInfo> Workspaces::rename_workspace(std::string workspace_id, std::string name) {
  std::string trimmed(text::trim_white_space(name));
  if (trimmed.empty()) co_return std::unexpected(std::string("workspace 名称不能为空"));
  // Named, not a temporary of the co_await expression (g++ 12 may destroy
  // such a temporary twice).
  WorkspaceChange rename = [&trimmed](WorkspaceEntry& entry) -> Outcome {
    entry.name = trimmed;
    return {};
  };
  auto updated = co_await update_and_persist(workspace_id, std::move(rename));
  if (!updated) co_return std::unexpected(std::move(updated.error()));
  co_return workspace_info_from_entry(*updated, connected_profile_ids(workspace_id));
}

Task<WorkspaceInfo> Workspaces::set_workspace_pinned(std::string workspace_id, bool pinned) {
  WorkspaceChange pin = [pinned](WorkspaceEntry& entry) -> Outcome {
    entry.pinned = pinned;
    return {};
  };
  auto updated = co_await update_and_persist(workspace_id, std::move(pin));
  if (!updated) co_return std::unexpected(std::move(updated.error()));
  co_return workspace_info_from_entry(*updated, connected_profile_ids(workspace_id));
}

Task<> Workspaces::close_sessions_of(const std::string& workspace_id) {
  if (!sessions()) co_return Outcome{};
  for (auto& [key, session] : sessions()->registry().snapshot()) {
    if (!session || session->workspace_id() != workspace_id) continue;
    if (sessions()->registry().find(key) != session) continue;
    sessions()->registry().remove_if_same(key, session);
    if (auto closed = co_await agent::close_app_server_session(session); !closed) {
      state_logger()->warn("[zazava app-server] closing session_key={} failed: {}", key,
                           closed.error());
    }
  }
  co_return Outcome{};
}

std::expected<void, std::string> Workspaces::remove_risk_control_policies(
    const std::function<bool(const app_state::RiskControlScopePolicy&)>& drop) {
  app_state::RiskControlPolicyStore updated;
  {
    auto store = stores_.risk_control_policies.lock();
    updated = *store;
    const auto before = updated.policies.size();
    std::erase_if(updated.policies, drop);
    if (updated.policies.size() == before) return {};
    if (updated.revision < kMaxRiskControlRevision) ++updated.revision;
    auto saved = app_state::save_app_state_document(stores_.db, kRiskControlPolicyStoreKey, updated,
                                                    static_cast<std::int64_t>(now_ms()));
    if (!saved) return saved;
    *store = updated;
  }
  services_.sync_risk_control_policies(updated);
  return {};
}

Task<> Workspaces::remove_workspace(std::string workspace_id) {
  co_await close_sessions_of(workspace_id);
  if (auto closed = co_await services_.close_workspace_terminals(workspace_id); !closed) {
    co_return closed;
  }
  if (stores_.workspaces.lock()->erase(workspace_id) == 0) co_return std::unexpected(not_found());

  auto work11 = [this, &workspace_id] {
    auto cache = stores_.thread_list_cache.lock();
    std::erase_if(cache->entries, [&](const app_state::ThreadListCacheEntry& entry) {
      return entry.workspace_id == workspace_id;
    });
    return app_state::save_app_state_document(stores_.db, kThreadListCacheKey, *cache,
                                              static_cast<std::int64_t>(now_ms()));
  };
  auto cache_saved = co_await run_blocking(std::move(work11));
  if (!cache_saved) co_return cache_saved;
  std::erase_if(stores_.thread_routes.lock()->routes,
                [&](const auto& route) { return route.workspace_id == workspace_id; });
  std::erase_if(stores_.thread_access.lock()->entries,
                [&](const auto& entry) { return entry.workspace_id == workspace_id; });
  auto work12 = [this, &workspace_id] {
    return remove_risk_control_policies([&](const app_state::RiskControlScopePolicy& policy) {
      return (policy.scope_type == "workspace" && policy.scope_id == workspace_id) ||
             (policy.workspace_scope_id && *policy.workspace_scope_id == workspace_id);
    });
  };
  auto policies_saved = co_await run_blocking(std::move(work12));
  if (!policies_saved) co_return policies_saved;
  // In the workspace's turn: a writer that copied the record before it left
  // memory has written its row by then, and no later one finds the record.
  auto delete_row = [this, &workspace_id] {
    const auto turn = stores_.records.take_turn(workspace_id);
    return app_state::delete_app_state_workspace(stores_.db, workspace_id);
  };
  co_return co_await run_blocking(std::move(delete_row));
}

Task<> Workspaces::remove_workspace_thread(std::string workspace_id, std::string thread_id) {
  const std::string thread(text::trim_white_space(thread_id));
  if (!find_workspace(workspace_id)) co_return std::unexpected(not_found());
  std::erase_if(stores_.thread_access.lock()->entries, [&](const auto& entry) {
    return entry.workspace_id == workspace_id && entry.thread_id == thread;
  });
  auto drop_policies = [this, &thread] {
    return remove_risk_control_policies([&](const app_state::RiskControlScopePolicy& policy) {
      return policy.scope_type == "thread" && policy.scope_id == thread;
    });
  };
  if (auto saved = co_await run_blocking(std::move(drop_policies)); !saved) co_return saved;
  WorkspaceChange hide = [&thread](WorkspaceEntry& entry) -> Outcome {
    std::erase_if(entry.imported_threads,
                  [&](const auto& item) { return item.thread_id == thread; });
    std::erase_if(entry.thread_profile_preferences,
                  [&](const auto& item) { return item.thread_id == thread; });
    std::erase(entry.pinned_thread_ids, thread);
    if (std::ranges::find(entry.hidden_thread_ids, thread) == entry.hidden_thread_ids.end()) {
      entry.hidden_thread_ids.push_back(thread);
    }
    return {};
  };
  auto updated = co_await update_and_persist(workspace_id, std::move(hide));
  if (!updated) co_return std::unexpected(std::move(updated.error()));
  co_return Outcome{};
}

}  // namespace zazava::workspaces
