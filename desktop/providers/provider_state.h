#pragma once
// What the provider commands reach of the application state. Each store
// guards itself; a function here holds a store's lock only for the call (or
// for the callback it runs), so the commands decide the order of locks.
// The application state fills these in (desktop/app); tests fill them with
// plain in-memory stores.

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/providers/provider_ids.h"
#include "desktop/settings/settings_state.h"

namespace zazava::providers {

using WorkspaceMap = std::map<std::string, app_state::WorkspaceEntry>;
using Routes = std::vector<app_state::ThreadRoutingEntry>;
using AccessEntries = std::vector<app_state::ThreadAccessEntry>;

struct ProviderCommandServices {
  ProviderCommandServices(settings::SettingsState& settings_state, app_state::AppStatePool pool)
      : settings(settings_state), app_state_db(std::move(pool)) {}

  settings::SettingsState& settings;  // the record, and write_lock(): settings_update_lock
  app_state::AppStatePool app_state_db;

  std::function<app_state::ProviderStore()> providers;
  std::function<void(app_state::ProviderStore)> set_providers;
  std::function<app_state::SupplierStore()> suppliers;
  std::function<void(app_state::SupplierStore)> set_suppliers;
  // Runs the callback with the store's lock held.
  std::function<void(const std::function<void(Routes&)>&)> with_routes;
  std::function<void(const std::function<void(AccessEntries&)>&)> with_access;
  std::function<void(const std::function<void(WorkspaceMap&)>&)> with_workspaces;
  // Writes a workspace record with its threads' routes and access modes to
  // the tables.
  std::function<std::expected<void, std::string>(const app_state::WorkspaceEntry&, const Routes&,
                                                 const AccessEntries&)>
      write_workspace;
  // Writes one thread's service tier column (creating its row).
  std::function<std::expected<void, std::string>(std::string_view workspace_id,
                                                 std::string_view thread_id,
                                                 const std::optional<std::string>& tier)>
      set_thread_service_tier;
  // The profile ids of the workspace's live agent sessions.
  std::function<std::vector<std::string>(std::string_view workspace_id)> connected_profile_ids;
};

// Clears workspace references to providers not in `known` (a default
// profile, thread profile preferences; "__default__" stays). True when
// anything changed.
bool prune_stale_store_references(WorkspaceMap& workspaces, const IdSet& known_provider_ids);

// Writes `entry` holding the routing store's lock and, inside it, the access
// store's, for the whole write.
std::expected<void, std::string> persist_workspace(ProviderCommandServices& services,
                                                   const app_state::WorkspaceEntry& entry);

// Copies the workspaces, routes and access modes (each under its own lock)
// and writes every workspace; the first failure ends the writes.
std::expected<void, std::string> write_every_workspace(ProviderCommandServices& services);

}  // namespace zazava::providers
