#pragma once

// Reading single environment variables by the configuration's rules.

#include "zelm/core/errors/gateway_error.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelm::config {

// A configuration error ("Configuration error: {message}").
inline GatewayError config_error(std::string message) {
  return GatewayError(GatewayError::Config{std::move(message)});
}

// Looks an environment variable up; none when unset or not valid Unicode.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvLookup process_environment();
// A fixed set of variables (tests).
EnvLookup fixed_environment(std::map<std::string, std::string> variables);

// The value trimmed of Unicode white space; none when unset or blank.
std::optional<std::string> env_string(const EnvLookup& env, std::string_view name);
// Unsigned decimal with an optional "+"; "Invalid value for {}: {}" on failure
// ("invalid digit found in string", "number too large to fit in target type").
std::expected<std::optional<std::uint64_t>, GatewayError> env_u64(const EnvLookup& env,
                                                                  std::string_view name);
std::expected<std::optional<std::uint32_t>, GatewayError> env_u32(const EnvLookup& env,
                                                                  std::string_view name);
std::expected<std::optional<std::uint16_t>, GatewayError> env_u16(const EnvLookup& env,
                                                                  std::string_view name);
// 1/true/yes/on and 0/false/no/off in any ASCII case; otherwise
// "Invalid boolean value for {}: {}".
std::expected<std::optional<bool>, GatewayError> env_bool(const EnvLookup& env,
                                                          std::string_view name);
// Split at ",", pieces trimmed, empty pieces dropped; none when unset or blank.
std::optional<std::vector<std::string>> parse_env_list(const EnvLookup& env, std::string_view name);

// Sidecar mode: ZAZAVA_ADMIN_TOKEN set, valid Unicode and not blank.
bool is_sidecar_mode(const EnvLookup& env);

}  // namespace zelm::config
