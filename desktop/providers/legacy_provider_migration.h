#pragma once
// Older installations had no supplier store: a provider's endpoint lived in
// the provider entry of the older combined provider file, or only in the
// "-c" overrides of the settings' launch profiles. These conversions build
// the provider and supplier stores from either form, for the one-time import
// of the older JSON files. None of them fails: what is missing takes a
// default, and a profile that yields nothing is skipped.

#include <optional>
#include <vector>

#include "desktop/app_state_db/provider_records.h"
#include "desktop/providers/stored_documents.h"
#include "desktop/settings/app_settings.h"
#include "desktop/settings/provider_profile.h"

namespace zazava::providers {

struct ProviderAndSupplierStores {
  app_state::ProviderStore providers;
  app_state::SupplierStore suppliers;

  bool operator==(const ProviderAndSupplierStores&) const = default;
};

// Some entry still carries its endpoint: a non-blank `baseUrl`, `wireApi` or
// `experimentalBearerToken`, or `requiresDadezeAuth`.
bool provider_payloads_have_supplier_fields(const std::vector<ProviderPayloadDefinition>& payloads);

// One provider and one supplier (both with the entry's id) per entry, in
// order; the provider names the supplier as its default. The payload's
// activeId is kept as it stands.
ProviderAndSupplierStores split_provider_store_payload(const ProviderStorePayload& payload);

struct LaunchProfileProvider {
  app_state::ProviderDefinition provider;
  app_state::SupplierDefinition supplier;
};

// The provider and supplier a launch profile's overrides describe, both with
// the profile's id; none for the built-in default profile.
std::optional<LaunchProfileProvider> provider_from_launch_profile(
    const settings::ProviderProfile& profile);

// Every launch profile of `settings` converted, each list sorted by the
// lower-cased name; activeId is the default profile when it became a
// provider. None when no profile converts.
std::optional<ProviderAndSupplierStores> import_launch_profile_providers(
    const settings::AppSettings& settings);

}  // namespace zazava::providers
