#include "desktop/providers/provider_profiles.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/provider_config_overrides.h"

namespace zazava::providers {
namespace {

// Every neighbouring pair ("-c", "key=value"), overlapping: a "-c" that
// follows another "-c" starts a pair of its own.
template <class Visit>
void for_each_override(const agent::ConfigArgs& args, Visit visit) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-c") continue;
    std::string_view item = args[i + 1];
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    if (!visit(item.substr(0, eq), item.substr(eq + 1))) return;
  }
}

}  // namespace

app_state::ProviderDefinition managed_gateway_provider_definition(std::uint64_t created_at) {
  app_state::ProviderDefinition provider;
  provider.id = std::string(kManagedGatewayProviderId);
  provider.name = std::string(kManagedGatewayProviderName);
  provider.description = std::string(kManagedGatewayProviderDescription);
  provider.default_supplier_id = std::string(kManagedGatewaySupplierId);
  provider.created_at = created_at;
  return provider;
}

settings::ProviderProfile provider_profile_from_definition(
    const app_state::ProviderDefinition& provider, const SupplierMap& suppliers) {
  std::optional<std::string> model;
  if (provider.model) model = text::trim_to_optional(std::string_view(*provider.model));
  const std::string key(text::trim_white_space(provider.id));

  settings::ProviderProfile profile;
  profile.id = provider.id;
  profile.label = provider.name;
  profile.description =
      provider.description ? *provider.description : std::string(kProviderStoreProfileDescription);
  profile.runtime_model_provider = key;
  profile.linked_model_provider = key;
  profile.model = model;
  profile.reasoning_effort = provider.model_reasoning_effort;

  agent::ConfigArgs& args = profile.config_args;
  agent::push_config_string(args, "model_provider", key);
  app_state::ProviderDefinition working = provider;
  working.model = model;
  agent::provider_model_config_overrides(args, working);
  agent::push_config_string(args, fmt::format("model_providers.{}.name", key), provider.name);
  if (provider.default_supplier_id) {
    auto supplier = suppliers.find(*provider.default_supplier_id);
    if (supplier != suppliers.end()) {
      std::map<std::string, std::string> unused_env;
      agent::push_supplier_config_args(args, unused_env, key, supplier->second);
    }
  }
  return profile;
}

void sync_settings_provider_profiles(settings::AppSettings& settings,
                                     const app_state::ProviderStore& store,
                                     const std::vector<app_state::SupplierDefinition>& suppliers) {
  SupplierMap by_id;
  for (const auto& supplier : suppliers)
    by_id.insert_or_assign(supplier.id, supplier);
  std::vector<std::pair<std::string, settings::ProviderProfile>> keyed;
  for (const auto& provider : store.providers) {
    auto profile = provider_profile_from_definition(provider, by_id);
    keyed.emplace_back(text::to_unicode_lower(profile.label), std::move(profile));
  }
  std::ranges::stable_sort(keyed, {},
                           [](const auto& entry) -> const std::string& { return entry.first; });
  settings.provider_profiles.clear();
  for (auto& entry : keyed)
    settings.provider_profiles.push_back(std::move(entry.second));

  const bool active_exists =
      store.active_id && std::ranges::any_of(store.providers, [&](const auto& provider) {
        return provider.id == *store.active_id;
      });
  if (active_exists) {
    settings.default_profile_id = store.active_id;
  } else if (!(settings.default_profile_id &&
               text::trim_white_space(*settings.default_profile_id) == kManagedGatewayProviderId)) {
    settings.default_profile_id.reset();
  }
}

std::expected<std::optional<std::string>, std::string> validate_profile_selection(
    const settings::AppSettings& settings, const std::optional<std::string>& requested) {
  if (!requested) return std::nullopt;
  std::string id(text::trim_white_space(*requested));
  if (id.empty()) return std::nullopt;
  if (id == kDefaultProfileId || id == kManagedGatewayProviderId) return id;
  if (std::ranges::any_of(settings.provider_profiles,
                          [&](const auto& profile) { return profile.id == id; })) {
    return id;
  }
  return std::unexpected("unknown provider profile: " + id);
}

std::optional<std::string> find_provider_profile_option(const agent::ConfigArgs& args,
                                                        std::string_view key) {
  std::optional<std::string> found;
  for_each_override(args, [&](std::string_view item_key, std::string_view value) {
    if (item_key != key) return true;
    found = agent::decode_toml_value_text(value);
    return false;
  });
  return found;
}

std::optional<std::string> find_model_provider_config_value(const agent::ConfigArgs& args,
                                                            std::string_view primary,
                                                            std::string_view fallback,
                                                            std::string_view option) {
  if (auto value = find_provider_profile_option(
          args, fmt::format("model_providers.{}.{}", primary, option))) {
    return value;
  }
  return find_provider_profile_option(args, fmt::format("model_providers.{}.{}", fallback, option));
}

std::vector<app_state::ProviderExtraArg> collect_extra_config_args(const agent::ConfigArgs& args,
                                                                   const IdSet& excluded) {
  std::vector<app_state::ProviderExtraArg> out;
  for_each_override(args, [&](std::string_view key, std::string_view value) {
    if (!excluded.contains(key)) out.push_back({std::string(key), std::string(value)});
    return true;
  });
  return out;
}

}  // namespace zazava::providers
