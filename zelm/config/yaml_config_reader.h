#pragma once

#include "zelm/config/environment.h"
#include "zelm/config/gateway_config.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::config {

// Called with the name of each referenced variable that is not set.
using UnsetVariableSink = std::function<void(std::string_view name)>;

// Reads configuration text as one YAML document into a GatewayConfig. When
// `env` is given, `${NAME}` and `$NAME` references inside scalars are first
// replaced by the variables' values. A value is put into its scalar as text,
// so it can never add keys, items or documents, whatever characters it holds;
// a reference to an unset variable stays as written. The error is the
// reader's message with its place.
std::expected<GatewayConfig, std::string> read_gateway_config_yaml(
    std::string_view text, const EnvLookup* env = nullptr, const UnsetVariableSink& on_unset = {});

// Replaces the references of `text` (braced first, then bare, left to right,
// inserted values never scanned again); unset variables stay as written.
std::string substitute_env_vars(std::string_view text, const EnvLookup& env,
                                const UnsetVariableSink& on_unset = {});

}  // namespace zelm::config
