#include "desktop/app/loaded_store_normalization.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/account_gateway_store_record.h"

namespace zazava::app {
namespace {

using app_state::kManagedGatewayProviderId;
using app_state::kManagedGatewaySupplierId;

bool equals_ascii_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return text::trim_to_optional(std::string_view(*value));
}

}  // namespace

void remove_managed_gateway_suppliers(std::vector<app_state::SupplierDefinition>& suppliers) {
  std::erase_if(suppliers, [](const app_state::SupplierDefinition& supplier) {
    return text::trim_white_space(supplier.id) == kManagedGatewaySupplierId ||
           providers::is_builtin_gateway_label(supplier.name);
  });
}

bool is_not_managed_gateway_provider(const app_state::ProviderDefinition& provider) {
  std::string_view id = text::trim_white_space(provider.id);
  std::string_view name = text::trim_white_space(provider.name);
  return !(id == kManagedGatewayProviderId ||
           equals_ascii_ignoring_case(id, kAccountGatewayProviderLabel) ||
           equals_ascii_ignoring_case(name, kAccountGatewayProviderLabel));
}

std::vector<app_state::ThreadRoutingEntry> derive_thread_routes_from_workspaces(
    const WorkspaceMap& workspaces, const std::vector<app_state::ProviderDefinition>& providers) {
  std::unordered_map<std::string, std::string> default_supplier;
  std::unordered_map<std::string, std::pair<std::string, std::string>> by_label;
  for (const auto& provider : providers) {
    if (!provider.default_supplier_id) continue;
    default_supplier[provider.id] = *provider.default_supplier_id;
    by_label[provider.id] = {provider.id, *provider.default_supplier_id};
    by_label[provider.name] = {provider.id, *provider.default_supplier_id};
  }
  const std::pair<std::string, std::string> managed{std::string(kManagedGatewayProviderId),
                                                    std::string(kManagedGatewaySupplierId)};
  by_label[std::string(kManagedGatewayProviderId)] = managed;
  by_label[std::string(kAccountGatewayProviderLabel)] = managed;

  std::vector<app_state::ThreadRoutingEntry> routes;
  std::set<std::string> route_keys;
  const std::uint64_t now = now_ms();
  auto add_route = [&](const std::string& workspace_id, const std::string& thread_id,
                       const std::string& provider_id, const std::string& supplier_id,
                       std::uint64_t updated_at) {
    if (!route_keys.insert(workspace_id + "::" + thread_id).second) return;
    app_state::ThreadRoutingEntry route;
    route.thread_id = thread_id;
    route.workspace_id = workspace_id;
    route.provider_id = provider_id;
    route.supplier_id = supplier_id;
    route.updated_at = updated_at;
    routes.push_back(std::move(route));
  };
  for (const auto& [id, workspace] : workspaces) {
    for (const auto& preference : workspace.thread_profile_preferences) {
      if (preference.profile_id == kDefaultProfileId) continue;
      auto supplier = default_supplier.find(preference.profile_id);
      if (supplier == default_supplier.end()) continue;
      add_route(workspace.id, preference.thread_id, preference.profile_id, supplier->second, now);
    }
    for (const auto& thread : workspace.imported_threads) {
      if (!thread.model_provider) continue;
      auto label = by_label.find(*thread.model_provider);
      if (label == by_label.end()) continue;
      add_route(workspace.id, thread.thread_id, label->second.first, label->second.second,
                thread.updated_at);
    }
  }
  return routes;
}

std::optional<std::string> skill_override_entry(const std::optional<std::string>& path,
                                                const std::optional<std::string>& name) {
  auto trimmed_path = trimmed_or_none(path);
  auto trimmed_name = trimmed_or_none(name);
  if (trimmed_path && !trimmed_name) {
    std::string key = text::to_ascii_lower(*trimmed_path);
    std::ranges::replace(key, '\\', '/');
    return "path:" + key;
  }
  if (trimmed_name && !trimmed_path) return "name:" + text::to_ascii_lower(*trimmed_name);
  return std::nullopt;
}

std::optional<app_state::WorkspaceSkillSettings> normalize_workspace_skill_settings(
    app_state::WorkspaceSkillSettings settings) {
  std::string workspace_id(text::trim_white_space(settings.workspace_id));
  if (workspace_id.empty()) return std::nullopt;
  settings.workspace_id = std::move(workspace_id);
  std::vector<app_state::SkillSettingEntry> kept;
  std::set<std::string> seen;
  for (auto it = settings.entries.rbegin(); it != settings.entries.rend(); ++it) {
    app_state::SkillSettingEntry entry = std::move(*it);
    entry.path = trimmed_or_none(entry.path);
    entry.name = trimmed_or_none(entry.name);
    auto key = skill_override_entry(entry.path, entry.name);
    if (!key || !seen.insert(*key).second) continue;
    kept.push_back(std::move(entry));
  }
  std::ranges::reverse(kept);
  settings.entries = std::move(kept);
  return settings;
}

}  // namespace zazava::app
