#pragma once

#include "zelm/config/environment.h"
#include "zelm/config/gateway_config.h"
#include "zelm/config/validation/config_validation.h"
#include "zelm/core/errors/gateway_error.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::config {

// The configuration built from VARROW_ variables alone, validated. In
// sidecar mode authentication, database, Redis and rate limiting start off,
// and the provider list may be empty.
std::expected<GatewayConfig, GatewayError> load_config_from_env(
    const ValidationContext& context = {});

// Providers from VARROW_PROVIDERS and the VARROW_PROVIDER_{ENTRY}_{FIELD}
// variables.
std::expected<std::vector<ProviderConfig>, GatewayError> load_providers_from_env(
    const EnvLookup& env);

// "VARROW_PROVIDER_{entry}_{suffix}" with the entry upper-cased and every
// character outside A-Z and 0-9 turned into "_".
std::string provider_env_var_name(std::string_view entry, std::string_view suffix);

}  // namespace zelm::config
