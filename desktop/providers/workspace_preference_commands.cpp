// The routing store's commands and the per-workspace and per-thread profile
// preferences, pins and imported threads.

#include <algorithm>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/providers/provider_profiles.h"
#include "desktop/providers/thread_routing.h"

namespace zazava::providers {
namespace {

// The workspace `id` changed by `change` in its serialised update; "workspace
// not found" when there is no such workspace.
std::expected<app_state::WorkspaceEntry, std::string> change_workspace(
    ProviderCommandServices& services, const std::string& id,
    const std::function<void(app_state::WorkspaceEntry&)>& change) {
  return services.update_workspace(
      id, [&](app_state::WorkspaceEntry& entry) -> std::expected<void, std::string> {
        change(entry);
        return {};
      });
}

std::expected<std::optional<std::string>, std::string> accepted_profile(
    ProviderCommandServices& services, const std::optional<std::string>& profile_id) {
  return validate_profile_selection(services.settings.current(), profile_id);
}

workspaces::WorkspaceInfo info_of(ProviderCommandServices& services,
                                  const app_state::WorkspaceEntry& entry) {
  std::vector<std::string> connected;
  if (services.connected_profile_ids) connected = services.connected_profile_ids(entry.id);
  return workspaces::workspace_info_from_entry(entry, std::move(connected));
}

}  // namespace

app_state::ThreadRoutingStore get_thread_routing_store(ProviderCommandServices& services) {
  app_state::ThreadRoutingStore store;
  services.with_routes([&](Routes& routes) { store.routes = routes; });
  return store;
}

std::expected<app_state::ThreadRoutingStore, std::string> update_thread_routing_store(
    ProviderCommandServices& services, app_state::ThreadRoutingStore store) {
  const IdSet known_providers = known_provider_ids(services.providers().providers);
  const IdSet known_suppliers = known_supplier_ids(services.suppliers().suppliers);
  auto validated =
      validate_thread_routing_store(std::move(store.routes), known_providers, known_suppliers);
  if (!validated) return std::unexpected(validated.error());
  services.with_routes([&](Routes& routes) { routes = *validated; });
  if (auto written = write_every_workspace(services); !written) {
    return std::unexpected(written.error());
  }
  return app_state::ThreadRoutingStore{std::move(*validated)};
}

std::expected<void, std::string> set_thread_service_tier_preference(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, const std::optional<std::string>& service_tier) {
  const std::string workspace(text::trim_white_space(workspace_id));
  const std::string thread(text::trim_white_space(thread_id));
  if (workspace.empty() || thread.empty()) {
    return std::unexpected(std::string("workspace_id and thread_id are required"));
  }
  auto tier = normalize_routing_service_tier(service_tier);
  if (!tier) return std::unexpected(tier.error());
  services.with_routes([&](Routes& routes) {
    auto entry = std::ranges::find_if(routes, [&](const auto& e) {
      return e.workspace_id == workspace && e.thread_id == thread;
    });
    if (entry == routes.end()) return;
    entry->service_tier = *tier;
    entry->updated_at = now_ms();
  });
  return services.set_thread_service_tier(workspace, thread, *tier);
}

std::expected<void, std::string> set_thread_default_profile(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, const std::optional<std::string>& profile_id) {
  auto profile = accepted_profile(services, profile_id);
  if (!profile) return std::unexpected(profile.error());
  auto changed = change_workspace(services, workspace_id, [&](app_state::WorkspaceEntry& entry) {
    std::erase_if(entry.thread_profile_preferences,
                  [&](const auto& p) { return p.thread_id == thread_id; });
    if (*profile) entry.thread_profile_preferences.push_back({thread_id, **profile});
  });
  if (!changed) return std::unexpected(std::move(changed.error()));
  return {};
}

std::expected<workspaces::WorkspaceInfo, std::string> set_workspace_default_profile(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::optional<std::string>& profile_id) {
  auto profile = accepted_profile(services, profile_id);
  if (!profile) return std::unexpected(profile.error());
  auto changed = change_workspace(services, workspace_id, [&](app_state::WorkspaceEntry& entry) {
    entry.default_profile_id = *profile;
  });
  if (!changed) return std::unexpected(std::move(changed.error()));
  return info_of(services, *changed);
}

std::expected<workspaces::WorkspaceInfo, std::string> set_workspace_thread_pinned(
    ProviderCommandServices& services, const std::string& workspace_id,
    const std::string& thread_id, bool pinned) {
  const std::string thread(text::trim_white_space(thread_id));
  if (thread.empty()) return std::unexpected(std::string("thread id 不能为空"));
  auto changed = change_workspace(services, workspace_id, [&](app_state::WorkspaceEntry& entry) {
    std::erase(entry.pinned_thread_ids, thread);
    if (pinned) entry.pinned_thread_ids.push_back(thread);
  });
  if (!changed) return std::unexpected(std::move(changed.error()));
  return info_of(services, *changed);
}

std::expected<void, std::string> register_imported_thread(
    ProviderCommandServices& services, const std::string& workspace_id,
    app_state::ImportedThreadEntry thread, const std::optional<std::string>& profile_id) {
  auto profile = accepted_profile(services, profile_id);
  if (!profile) return std::unexpected(profile.error());
  const std::string thread_id = thread.thread_id;
  auto changed = change_workspace(services, workspace_id, [&](app_state::WorkspaceEntry& entry) {
    std::erase_if(entry.imported_threads,
                  [&](const auto& imported) { return imported.thread_id == thread_id; });
    entry.imported_threads.push_back(std::move(thread));
    std::erase(entry.hidden_thread_ids, thread_id);
    std::erase_if(entry.thread_profile_preferences,
                  [&](const auto& p) { return p.thread_id == thread_id; });
    if (*profile) entry.thread_profile_preferences.push_back({thread_id, **profile});
  });
  if (!changed) return std::unexpected(std::move(changed.error()));
  return {};
}

}  // namespace zazava::providers
