#pragma once
// Resolution of a session route from the provider, supplier and launch
// profile stores (the plain default route, a settings launch profile, or a
// provider reached through one of its suppliers).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::agent {

struct RouteStores {
  std::vector<settings::ProviderProfile> launch_profiles;  // the settings' providerProfiles
  std::vector<app_state::ProviderDefinition> providers;
  std::vector<app_state::SupplierDefinition> suppliers;
};

std::expected<SessionRuntime, std::string> resolve_session_route(
    const RouteStores& stores, std::string_view profile_id,
    const std::optional<std::string>& supplier_id,
    const std::optional<std::string>& real_provider_override);

}  // namespace zazava::agent
