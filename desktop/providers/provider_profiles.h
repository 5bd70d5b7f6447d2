#pragma once
// Launch profiles: the settings' providerProfiles derived from the provider
// store (one per provider), the managed gateway's provider record, the check
// of a requested profile id, and readers of a profile's configuration
// arguments ("-c" followed by key=value).

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/provider_ids.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::providers {

inline constexpr std::string_view kProviderStoreProfileDescription =
    "Managed by Zazava ProviderStore.";

using SupplierMap = std::map<std::string, app_state::SupplierDefinition, std::less<>>;

// The gateway's provider record (never stored), created at `created_at`.
app_state::ProviderDefinition managed_gateway_provider_definition(std::uint64_t created_at);

// The launch profile of one stored provider: it selects the provider for
// the agent, carries its model settings and declares it from its default
// supplier when `suppliers` has that id. The supplier's token is named by
// `env_key` (the value travels in the launch environment, never in a
// profile that is stored or shown).
settings::ProviderProfile provider_profile_from_definition(
    const app_state::ProviderDefinition& provider, const SupplierMap& suppliers);

// Rebuilds providerProfiles (sorted by lower-cased label) and
// defaultProfileId from the stores.
void sync_settings_provider_profiles(settings::AppSettings& settings,
                                     const app_state::ProviderStore& store,
                                     const std::vector<app_state::SupplierDefinition>& suppliers);

// None for a blank request; the trimmed id when it is "__default__", the
// gateway's provider id or a profile of the settings; else "unknown
// provider profile: {id}".
std::expected<std::optional<std::string>, std::string> validate_profile_selection(
    const settings::AppSettings& settings, const std::optional<std::string>& requested);

// The value of the first "-c" pair for `key` (decoded when TOML-quoted).
std::optional<std::string> find_provider_profile_option(const agent::ConfigArgs& args,
                                                        std::string_view key);
// "model_providers.{primary}.{option}", else the same with `fallback`.
std::optional<std::string> find_model_provider_config_value(const agent::ConfigArgs& args,
                                                            std::string_view primary,
                                                            std::string_view fallback,
                                                            std::string_view option);
// Every override whose key is not in `excluded`, in order.
std::vector<app_state::ProviderExtraArg> collect_extra_config_args(const agent::ConfigArgs& args,
                                                                   const IdSet& excluded);

}  // namespace zazava::providers
