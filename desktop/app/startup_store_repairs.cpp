#include "desktop/app/startup_store_repairs.h"

#include <algorithm>
#include <set>

#include "common/text/unicode_text.h"
#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app_state_db/account_gateway_store_record.h"
#include "desktop/settings/relay_endpoint.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::app {
namespace {

constexpr std::size_t kMaxRiskScopeIdBytes = 512;

bool trim_in_place(std::string& value) {
  std::string trimmed(text::trim_white_space(value));
  if (trimmed == value) return false;
  value = std::move(trimmed);
  return true;
}

bool is_valid_scope_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRiskScopeIdBytes) return false;
  return std::ranges::none_of(id, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace

settings::AppSettings repair_startup_settings(settings::AppSettings s) {
  auto relay = settings::validate_relay_endpoint(s.mobile_gateway_relay_endpoint);
  s.mobile_gateway_relay_endpoint =
      relay ? std::move(*relay) : std::string(settings::kDefaultRelayEndpoint);
  std::optional<std::string> asr_model = s.native_voice_asr_model;
  s = settings::apply_startup_corrections(std::move(s));
  if (asr_model) {
    std::string lowered = text::to_ascii_lower(text::trim_white_space(*asr_model));
    s.native_voice_asr_model = lowered == "normal" || lowered == "contextual"
                                   ? lowered
                                   : std::string(settings::kDefaultNativeVoiceAsrModel);
  }
  return s;
}

bool repair_provider_stores(app_state::ProviderStore& providers,
                            app_state::SupplierStore& suppliers) {
  bool changed = false;
  const auto supplier_count = suppliers.suppliers.size();
  remove_managed_gateway_suppliers(suppliers.suppliers);
  changed |= suppliers.suppliers.size() != supplier_count;
  for (auto& supplier : suppliers.suppliers) {
    changed |= trim_in_place(supplier.id);
    changed |= trim_in_place(supplier.name);
    changed |= trim_in_place(supplier.base_url);
    changed |= trim_in_place(supplier.wire_api);
    changed |= trim_in_place(supplier.experimental_bearer_token);
  }
  const auto provider_count = providers.providers.size();
  std::erase_if(providers.providers,
                [](const auto& provider) { return !is_not_managed_gateway_provider(provider); });
  changed |= providers.providers.size() != provider_count;
  if (providers.active_id) {
    auto trimmed = text::trim_to_optional(std::string_view(*providers.active_id));
    if (trimmed != providers.active_id) {
      providers.active_id = std::move(trimmed);
      changed = true;
    }
  }
  for (auto& provider : providers.providers) {
    changed |= trim_in_place(provider.id);
    changed |= trim_in_place(provider.name);
    if (provider.default_supplier_id && text::trim_white_space(*provider.default_supplier_id) ==
                                            app_state::kManagedGatewaySupplierId) {
      provider.default_supplier_id.reset();
      changed = true;
    }
  }
  if (providers.active_id) {
    const std::string& active = *providers.active_id;
    bool exists = std::ranges::any_of(providers.providers,
                                      [&](const auto& provider) { return provider.id == active; });
    if (text::trim_white_space(active) == app_state::kManagedGatewayProviderId || !exists) {
      providers.active_id.reset();
      changed = true;
    }
  }
  return changed;
}

std::map<std::string, app_state::StatusCardRuntimeSnapshot, std::less<>>
startup_status_card_snapshots(std::vector<app_state::StatusCardRuntimeSnapshot> snapshots) {
  std::map<std::string, app_state::StatusCardRuntimeSnapshot, std::less<>> by_key;
  for (auto& snapshot : snapshots) {
    if (text::trim_white_space(snapshot.key).empty() ||
        text::trim_white_space(snapshot.plugin_id).empty()) {
      continue;
    }
    snapshot.owner_id.reset();
    snapshot.owner_expires_at.reset();
    snapshot.pending = false;
    std::string key = snapshot.key;
    by_key.insert_or_assign(std::move(key), std::move(snapshot));
  }
  return by_key;
}

app_state::SkillSettingsStore repair_skill_settings(app_state::SkillSettingsStore store) {
  std::vector<app_state::WorkspaceSkillSettings> kept;
  for (auto& workspace : store.workspaces) {
    if (auto normalized = normalize_workspace_skill_settings(std::move(workspace))) {
      kept.push_back(std::move(*normalized));
    }
  }
  store.workspaces = std::move(kept);
  store.version = 1;
  return store;
}

std::expected<app_state::RemoteCodexEnvironmentStore, std::string>
normalize_remote_environment_store(app_state::RemoteCodexEnvironmentStore store,
                                   std::uint64_t now) {
  std::set<std::string> ids;
  for (const auto& profile : store.profiles) {
    const auto* id = profile.if_contains("id");
    if (!id || !id->is_string())
      return std::unexpected(std::string("remote environment profile id is required"));
    if (!ids.insert(std::string(id->as_string())).second) {
      return std::unexpected("duplicate remote environment profile id: " +
                             std::string(id->as_string()));
    }
  }
  store.version = app_state::kRemoteEnvironmentStoreVersion;
  store.updated_at = now;
  return store;
}

app_state::RiskControlPolicyStore normalize_risk_control_policy_store(
    app_state::RiskControlPolicyStore store, std::uint64_t now) {
  std::vector<app_state::RiskControlScopePolicy> valid;
  for (auto& policy : store.policies) {
    policy.scope_type = text::to_ascii_lower(text::trim_white_space(policy.scope_type));
    policy.scope_id = std::string(text::trim_white_space(policy.scope_id));
    policy.mode = text::to_ascii_lower(text::trim_white_space(policy.mode));
    const bool workspace = policy.scope_type == "workspace";
    if (!workspace && policy.scope_type != "thread") continue;
    if (!is_valid_scope_id(policy.scope_id)) continue;
    const bool standard_mode =
        policy.mode == "off" || policy.mode == "observe" || policy.mode == "enforce";
    if (!standard_mode && (workspace || policy.mode != "inherit")) continue;
    if (policy.workspace_scope_id) {
      std::string trimmed(text::trim_white_space(*policy.workspace_scope_id));
      if (is_valid_scope_id(trimmed)) {
        policy.workspace_scope_id = std::move(trimmed);
      } else {
        policy.workspace_scope_id.reset();
      }
    }
    valid.push_back(std::move(policy));
  }
  // The newest stored policy of a scope wins; one without a time (0) only
  // when it is the scope's only policy, and it then counts as set now.
  std::ranges::stable_sort(valid, std::greater<>(), &app_state::RiskControlScopePolicy::updated_at);
  std::set<std::pair<std::string, std::string>> scopes;
  std::erase_if(valid, [&](const auto& policy) {
    return !scopes.insert({policy.scope_type, policy.scope_id}).second;
  });
  for (auto& policy : valid) {
    if (policy.updated_at == 0) policy.updated_at = now;
  }
  std::ranges::stable_sort(valid, std::greater<>(), &app_state::RiskControlScopePolicy::updated_at);
  store.policies = std::move(valid);
  return store;
}

std::expected<void, std::string> validate_vantor_instructions_configured(
    const app_state::ModelInstructionsThreadStore& store, const settings::AppSettings& settings) {
  const bool blank = !settings.codex_vantor_instructions ||
                     text::trim_white_space(*settings.codex_vantor_instructions).empty();
  const bool any_enabled =
      std::ranges::any_of(store.entries, [](const auto& entry) { return entry.enabled; });
  if (blank && any_enabled) return std::unexpected(std::string(kVantorInstructionsEmpty));
  return {};
}

void ensure_main_window_layout(app_state::WindowLayoutStore& layout, std::uint64_t now) {
  layout.version = 1;
  auto main = std::ranges::find(layout.windows, app_state::kMainWindowLabel,
                                &app_state::WindowLayoutEntry::id);
  if (main != layout.windows.end()) {
    main->kind = app_state::kMainWindowLabel;
    main->state = "ready";
    main->tab_id.reset();
    main->virtual_desktop_id.reset();
    if (main->created_at == 0) main->created_at = now;
    main->updated_at = now;
    return;
  }
  app_state::WindowLayoutEntry entry;
  entry.id = app_state::kMainWindowLabel;
  entry.kind = app_state::kMainWindowLabel;
  entry.state = "ready";
  entry.title = std::string(kMainWindowTitle);
  entry.maximized = false;
  entry.created_at = now;
  entry.updated_at = now;
  layout.windows.push_back(std::move(entry));
}

}  // namespace zazava::app
