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
#include "desktop/workspaces/workspace_record_writer.h"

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
  // The serialised update of one workspace record that every writer of
  // workspace records shares (workspaces::WorkspaceRecordWriter::update):
  // the record changed, written with its threads' routes and access modes,
  // then published; the changed record or the error.
  std::function<std::expected<app_state::WorkspaceEntry, std::string>(
      std::string_view workspace_id, const workspaces::WorkspaceChange& change)>
      update_workspace;
  // The ids of the workspace records now.
  std::function<std::vector<std::string>()> workspace_ids;
  // Writes one thread's service tier column (creating its row).
  std::function<std::expected<void, std::string>(std::string_view workspace_id,
                                                 std::string_view thread_id,
                                                 const std::optional<std::string>& tier)>
      set_thread_service_tier;
  // The profile ids of the workspace's live agent sessions.
  std::function<std::vector<std::string>(std::string_view workspace_id)> connected_profile_ids;
};

// Clears a workspace's references to providers not in `known` (a default
// profile, thread profile preferences; "__default__" stays). True when
// anything changed.
bool prune_stale_workspace_references(app_state::WorkspaceEntry& workspace,
                                      const IdSet& known_provider_ids);
// The same for every workspace of the map.
bool prune_stale_store_references(WorkspaceMap& workspaces, const IdSet& known_provider_ids);

// Updates every workspace record with `change` (none: as it is), each in its
// own serialised update, so that each is written with the routes and access
// modes of now; the first failure ends the writes.
std::expected<void, std::string> write_every_workspace(
    ProviderCommandServices& services, const workspaces::WorkspaceChange& change = {});

}  // namespace zazava::providers
