#pragma once
// Turns a route selection (profile or provider id, supplier id, real
// provider override) into the SessionRuntime an agent session is keyed and
// started with. A pure function of copies of the three stores.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::providers {

// Copies of the stores, taken under their locks before the call.
struct RouteStores {
  std::vector<settings::ProviderProfile> launch_profiles;  // the settings' providerProfiles
  std::vector<app_state::ProviderDefinition> providers;
  std::vector<app_state::SupplierDefinition> suppliers;
};

// In order: an override "codex" (the plain runtime, flagged); the default
// profile; the account gateway; a stored provider with the chosen or its
// default supplier ("managed::P::S"); a settings launch profile. Errors are
// the fixed sentences of each step ("unknown provider profile: {id}", ...).
std::expected<agent::SessionRuntime, std::string> resolve_session_route(
    const RouteStores& stores, std::optional<std::string_view> profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override);

}  // namespace zazava::providers
