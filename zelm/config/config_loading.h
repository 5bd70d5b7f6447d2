#pragma once

#include "zelm/config/gateway_config.h"
#include "zelm/config/validation/config_validation.h"
#include "zelm/core/errors/gateway_error.h"

#include <expected>
#include <string>

namespace zelm::config {

inline constexpr const char* kConfigFilePath = "config/gateway.yaml";

// Reads the file (UTF-8), substitutes `${NAME}` / `$NAME` references inside
// its scalars, reads the YAML and validates it. Errors: "Failed to read
// config file: {}", "Failed to parse config: {}", or the validation error.
std::expected<GatewayConfig, GatewayError> load_config_from_file(
    const std::string& path, const ValidationContext& context = {});

// The start-up's configuration stage: in sidecar mode the environment only;
// otherwise the file, falling back to the environment; then one more
// validation. Logs each step.
std::expected<GatewayConfig, GatewayError> load_gateway_config(
    const ValidationContext& context = {}, const std::string& path = kConfigFilePath);

}  // namespace zelm::config
