#include <fmt/format.h>
#include <sodium.h>

#include <mutex>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "common/util/regular_file.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/providers/launcher_script_import.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/providers/provider_profiles.h"
#include "desktop/providers/store_validation.h"
#include "desktop/providers/thread_routing.h"
#include "desktop/settings/app_settings_json.h"

namespace zazava::providers {
namespace {

constexpr std::string_view kProviderStoreKey = "provider_store";
constexpr std::string_view kSupplierStoreKey = "supplier_store";
constexpr std::string_view kAppSettingsKey = "app_settings";
// A launcher script is a few lines; a larger file is not one.
constexpr std::uint64_t kLauncherScriptLimit = 1024 * 1024;

app_state::DocumentText document(std::string_view key, std::string json) {
  return {std::string(key), std::move(json)};
}

std::int64_t now() {
  return static_cast<std::int64_t>(now_ms());
}

bool same_name_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

// After providers or suppliers changed: stale references pruned, routes
// repaired, every workspace written again.
std::expected<void, std::string> ripple_store_change(ProviderCommandServices& services,
                                                     const IdSet& known_providers,
                                                     const IdSet& known_suppliers,
                                                     bool prune_workspaces) {
  services.with_routes([&](Routes& routes) {
    normalize_thread_routing_store(routes, known_providers, known_suppliers);
  });
  workspaces::WorkspaceChange prune;
  if (prune_workspaces) {
    prune = [&](app_state::WorkspaceEntry& workspace) -> std::expected<void, std::string> {
      prune_stale_workspace_references(workspace, known_providers);
      return {};
    };
  }
  return write_every_workspace(services, prune);
}

}  // namespace

std::string random_uuid_v4() {
  unsigned char bytes[16];
  if (sodium_init() < 0) std::abort();
  randombytes_buf(bytes, sizeof bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out += fmt::format("{:02x}", bytes[i]);
  }
  return out;
}

app_state::ProviderStore get_provider_store(ProviderCommandServices& services) {
  return services.providers();
}

app_state::SupplierStore get_supplier_store(ProviderCommandServices& services) {
  return services.suppliers();
}

std::expected<app_state::ProviderStore, std::string> update_provider_store(
    ProviderCommandServices& services, app_state::ProviderStore store) {
  std::lock_guard update_lock(services.settings.write_lock());
  const app_state::SupplierStore suppliers = services.suppliers();
  auto normalized = normalize_provider_store(std::move(store), suppliers.suppliers);
  if (!normalized) return std::unexpected(normalized.error());
  const IdSet known_providers = known_provider_ids(normalized->providers);
  const IdSet known_suppliers = known_supplier_ids(suppliers.suppliers);

  services.set_providers(*normalized);
  settings::AppSettings settings = services.settings.current();
  sync_settings_provider_profiles(settings, *normalized, suppliers.suppliers);
  services.settings.replace(settings);
  if (auto saved = app_state::save_app_documents(
          services.app_state_db,
          {document(kProviderStoreKey, json::to_json(*normalized)),
           document(kAppSettingsKey, settings::app_settings_to_json(settings))},
          now());
      !saved) {
    return std::unexpected(saved.error());
  }
  if (auto rippled = ripple_store_change(services, known_providers, known_suppliers, true);
      !rippled) {
    return std::unexpected(rippled.error());
  }
  return normalized;
}

std::expected<app_state::SupplierStore, std::string> update_supplier_store(
    ProviderCommandServices& services, app_state::SupplierStore store) {
  std::lock_guard update_lock(services.settings.write_lock());
  auto suppliers = normalize_supplier_store(std::move(store));
  if (!suppliers) return std::unexpected(suppliers.error());
  const IdSet known_suppliers = known_supplier_ids(suppliers->suppliers);

  app_state::ProviderStore providers = services.providers();
  for (auto& provider : providers.providers) {
    if (provider.default_supplier_id && !known_suppliers.contains(*provider.default_supplier_id)) {
      provider.default_supplier_id.reset();
    }
  }
  auto normalized = normalize_provider_store(std::move(providers), suppliers->suppliers);
  if (!normalized) return std::unexpected(normalized.error());
  const IdSet known_providers = known_provider_ids(normalized->providers);

  services.set_suppliers(*suppliers);
  services.set_providers(*normalized);
  settings::AppSettings settings = services.settings.current();
  sync_settings_provider_profiles(settings, *normalized, suppliers->suppliers);
  services.settings.replace(settings);
  if (auto saved = app_state::save_app_documents(
          services.app_state_db,
          {document(kSupplierStoreKey, json::to_json(*suppliers)),
           document(kProviderStoreKey, json::to_json(*normalized)),
           document(kAppSettingsKey, settings::app_settings_to_json(settings))},
          now());
      !saved) {
    return std::unexpected(saved.error());
  }
  if (auto rippled = ripple_store_change(services, known_providers, known_suppliers, false);
      !rippled) {
    return std::unexpected(rippled.error());
  }
  return suppliers;
}

std::expected<ProviderSupplierImportResult, std::string> import_provider_supplier_bundle(
    ProviderCommandServices& services, ProviderSupplierImportInput input) {
  std::lock_guard update_lock(services.settings.write_lock());
  const std::uint64_t stamp = now_ms();
  const std::string supplier_name(text::trim_white_space(input.supplier.name));
  const std::string api_key(text::trim_white_space(input.api_key.value_or("")));
  if (!input.supplier.requires_dadeze_auth && !api_key.empty()) {
    return std::unexpected(std::string("provider_supplier_import_unexpected_api_key"));
  }
  if (input.supplier.requires_dadeze_auth && api_key.empty()) {
    return std::unexpected(std::string("provider_supplier_import_api_key_required"));
  }

  app_state::SupplierStore suppliers = services.suppliers();
  app_state::SupplierDefinition supplier;
  supplier.name = supplier_name;
  supplier.base_url = input.supplier.base_url;
  supplier.wire_api = input.supplier.wire_api;
  supplier.requires_dadeze_auth = input.supplier.requires_dadeze_auth;
  supplier.experimental_bearer_token = api_key;
  supplier.updated_at = stamp;
  auto same_supplier = std::ranges::find_if(suppliers.suppliers, [&](const auto& s) {
    return same_name_ignoring_ascii_case(s.name, supplier_name);
  });
  if (same_supplier != suppliers.suppliers.end()) {
    supplier.id = same_supplier->id;
    supplier.created_at = same_supplier->created_at;
    *same_supplier = supplier;
  } else {
    supplier.id = random_uuid_v4();
    supplier.created_at = stamp;
    suppliers.suppliers.push_back(supplier);
  }
  auto normalized_suppliers = normalize_supplier_store(std::move(suppliers));
  if (!normalized_suppliers) return std::unexpected(normalized_suppliers.error());

  const std::string provider_name(text::trim_white_space(input.provider.name));
  app_state::ProviderStore providers = services.providers();
  app_state::ProviderDefinition provider;
  provider.name = provider_name;
  provider.description = input.provider.description;
  provider.launcher_name = input.provider.launcher_name;
  provider.default_supplier_id = supplier.id;
  provider.model = input.provider.model;
  provider.model_context_window = input.provider.model_context_window;
  provider.model_reasoning_effort = input.provider.model_reasoning_effort;
  provider.preferred_auth_method = input.provider.preferred_auth_method;
  provider.service_tier = input.provider.service_tier;
  provider.disable_response_storage = input.provider.disable_response_storage;
  provider.extra_args = input.provider.extra_args;
  auto same_provider = std::ranges::find_if(providers.providers, [&](const auto& p) {
    return same_name_ignoring_ascii_case(p.name, provider_name);
  });
  if (same_provider != providers.providers.end()) {
    provider.id = same_provider->id;
    provider.created_at = same_provider->created_at;
    *same_provider = provider;
  } else {
    provider.id = random_uuid_v4();
    provider.created_at = stamp;
    providers.providers.push_back(provider);
  }
  if (input.activate) providers.active_id = provider.id;
  auto normalized_providers =
      normalize_provider_store(std::move(providers), normalized_suppliers->suppliers);
  if (!normalized_providers) return std::unexpected(normalized_providers.error());

  settings::AppSettings settings = services.settings.current();
  sync_settings_provider_profiles(settings, *normalized_providers, normalized_suppliers->suppliers);
  if (auto saved = app_state::save_app_documents(
          services.app_state_db,
          {document(kSupplierStoreKey, json::to_json(*normalized_suppliers)),
           document(kProviderStoreKey, json::to_json(*normalized_providers)),
           document(kAppSettingsKey, settings::app_settings_to_json(settings))},
          static_cast<std::int64_t>(stamp));
      !saved) {
    return std::unexpected(saved.error());
  }
  services.set_suppliers(*normalized_suppliers);
  services.set_providers(*normalized_providers);
  services.settings.replace(settings);
  return ProviderSupplierImportResult{std::move(*normalized_providers),
                                      std::move(*normalized_suppliers),
                                      services.settings.current()};
}

std::expected<settings::AppSettings, std::string> import_provider_profile(
    ProviderCommandServices& services, const std::string& script_path) {
  const std::string path(text::trim_white_space(script_path));
  if (path.empty()) return std::unexpected(std::string("launcher script path is required"));
  auto read = read_regular_file(path, kLauncherScriptLimit);
  if (!read) return std::unexpected(read.error().text());
  const std::string script = std::move(*read);
  if (!text::is_valid_utf8(script)) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }

  std::lock_guard update_lock(services.settings.write_lock());
  settings::AppSettings settings = services.settings.current();
  auto profile = profile_from_launcher_script(path, script, settings);
  if (!profile) return std::unexpected(profile.error());
  auto& profiles = settings.provider_profiles;
  auto same = std::ranges::find_if(profiles, [&](const auto& p) { return p.id == profile->id; });
  if (same != profiles.end()) {
    *same = std::move(*profile);
  } else {
    profiles.push_back(std::move(*profile));
    std::vector<std::pair<std::string, settings::ProviderProfile>> keyed;
    for (auto& p : profiles)
      keyed.emplace_back(text::to_unicode_lower(p.label), std::move(p));
    std::ranges::stable_sort(keyed, {},
                             [](const auto& e) -> const std::string& { return e.first; });
    profiles.clear();
    for (auto& entry : keyed)
      profiles.push_back(std::move(entry.second));
  }
  services.settings.replace(settings);
  if (auto saved = app_state::save_app_documents(
          services.app_state_db,
          {document(kAppSettingsKey, settings::app_settings_to_json(settings))}, now());
      !saved) {
    return std::unexpected(saved.error());
  }
  return settings;
}

}  // namespace zazava::providers
