#include "zelm/config/environment.h"

#include "common/text/unicode_text.h"

#include <fmt/format.h>

#include <cstdlib>
#include <limits>

namespace zelm::config {

namespace {

bool is_valid_utf8(std::string_view text) {
  return zazava::text::to_valid_utf8(text) == text;
}

template <typename T>
std::expected<std::optional<T>, GatewayError> env_unsigned(const EnvLookup& env,
                                                           std::string_view name) {
  auto text = env_string(env, name);
  if (!text) return std::optional<T>{};
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto fail = [&](std::string_view reason) {
    return std::unexpected(config_error(fmt::format("Invalid value for {}: {}", name, reason)));
  };
  if (digits.empty()) return fail("invalid digit found in string");
  T value = 0;
  bool overflow = false;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    const T digit = static_cast<T>(c - '0');
    if (value > (std::numeric_limits<T>::max() - digit) / 10) overflow = true;
    value = static_cast<T>(value * 10 + digit);
  }
  if (overflow) return fail("number too large to fit in target type");
  return std::optional<T>(value);
}

}  // namespace

EnvLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  };
}

EnvLookup fixed_environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto it = variables.find(std::string(name));
    if (it == variables.end() || !is_valid_utf8(it->second)) return std::nullopt;
    return it->second;
  };
}

std::optional<std::string> env_string(const EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (!value) return std::nullopt;
  const auto trimmed = zazava::text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::expected<std::optional<std::uint64_t>, GatewayError> env_u64(const EnvLookup& env,
                                                                  std::string_view name) {
  return env_unsigned<std::uint64_t>(env, name);
}

std::expected<std::optional<std::uint32_t>, GatewayError> env_u32(const EnvLookup& env,
                                                                  std::string_view name) {
  return env_unsigned<std::uint32_t>(env, name);
}

std::expected<std::optional<std::uint16_t>, GatewayError> env_u16(const EnvLookup& env,
                                                                  std::string_view name) {
  return env_unsigned<std::uint16_t>(env, name);
}

std::expected<std::optional<bool>, GatewayError> env_bool(const EnvLookup& env,
                                                          std::string_view name) {
  auto text = env_string(env, name);
  if (!text) return std::optional<bool>{};
  const std::string lowered = zazava::text::to_ascii_lower(*text);
  if (lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "on") return true;
  if (lowered == "0" || lowered == "false" || lowered == "no" || lowered == "off") return false;
  return std::unexpected(
      config_error(fmt::format("Invalid boolean value for {}: {}", name, *text)));
}

std::optional<std::vector<std::string>> parse_env_list(const EnvLookup& env,
                                                       std::string_view name) {
  auto text = env_string(env, name);
  if (!text) return std::nullopt;
  std::vector<std::string> items;
  std::string_view rest = *text;
  while (true) {
    const auto comma = rest.find(',');
    const auto piece = zazava::text::trim_white_space(rest.substr(0, comma));
    if (!piece.empty()) items.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

bool is_sidecar_mode(const EnvLookup& env) {
  return env_string(env, "ZAZAVA_ADMIN_TOKEN").has_value();
}

}  // namespace zelm::config
