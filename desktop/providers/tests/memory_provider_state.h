#pragma once
// The stores the provider commands reach, held in memory for tests: each
// behind the one lock of the object, every workspace write recorded.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/providers/provider_state.h"

namespace zazava::providers {

struct MemoryState {
  std::recursive_mutex mutex;
  app_state::ProviderStore providers;
  app_state::SupplierStore suppliers;
  Routes routes;
  AccessEntries access;
  WorkspaceMap workspaces;
  std::vector<app_state::WorkspaceEntry> written;  // every workspace write, in order
  std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> tiers;
  std::optional<std::string> fail_writes;
};

inline std::unique_ptr<ProviderCommandServices> memory_services(MemoryState& memory,
                                                                settings::SettingsState& settings,
                                                                app_state::AppStatePool pool) {
  auto services = std::make_unique<ProviderCommandServices>(settings, std::move(pool));
  auto* m = &memory;
  auto& s = *services;
  s.providers = [m] {
    std::lock_guard l(m->mutex);
    return m->providers;
  };
  s.set_providers = [m](app_state::ProviderStore v) {
    std::lock_guard l(m->mutex);
    m->providers = std::move(v);
  };
  s.suppliers = [m] {
    std::lock_guard l(m->mutex);
    return m->suppliers;
  };
  s.set_suppliers = [m](app_state::SupplierStore v) {
    std::lock_guard l(m->mutex);
    m->suppliers = std::move(v);
  };
  s.with_routes = [m](const std::function<void(Routes&)>& f) {
    std::lock_guard l(m->mutex);
    f(m->routes);
  };
  s.with_access = [m](const std::function<void(AccessEntries&)>& f) {
    std::lock_guard l(m->mutex);
    f(m->access);
  };
  // Serialised by the one lock; memory takes the change once "written".
  s.update_workspace = [m](std::string_view id, const workspaces::WorkspaceChange& change)
      -> std::expected<app_state::WorkspaceEntry, std::string> {
    std::lock_guard l(m->mutex);
    auto found = m->workspaces.find(std::string(id));
    if (found == m->workspaces.end()) return std::unexpected(std::string("workspace not found"));
    auto changed = found->second;
    if (auto accepted = change(changed); !accepted) return std::unexpected(accepted.error());
    if (m->fail_writes) return std::unexpected(*m->fail_writes);
    m->written.push_back(changed);
    found->second = changed;
    return changed;
  };
  s.workspace_ids = [m] {
    std::lock_guard l(m->mutex);
    std::vector<std::string> ids;
    for (const auto& [id, workspace] : m->workspaces)
      ids.push_back(id);
    return ids;
  };
  s.set_thread_service_tier =
      [m](std::string_view w, std::string_view t,
          const std::optional<std::string>& tier) -> std::expected<void, std::string> {
    std::lock_guard l(m->mutex);
    m->tiers.emplace_back(std::string(w), std::string(t), tier);
    return {};
  };
  s.connected_profile_ids = [](std::string_view) { return std::vector<std::string>{"p", "p"}; };
  return services;
}

}  // namespace zazava::providers
