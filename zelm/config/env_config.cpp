#include "zelm/config/env_config.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "zelm/core/providers/provider_catalog.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zelm::config {

namespace {

// Reads one variable into `field` when it yields a value.
template <typename T, typename Reader>
std::expected<void, GatewayError> apply(const EnvLookup& env, std::string_view name, T& field,
                                        Reader reader) {
  auto value = reader(env, name);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value) field = **value;
  return {};
}

std::expected<std::optional<std::string>, GatewayError> text(const EnvLookup& env,
                                                             std::string_view name) {
  return env_string(env, name);
}

// A 32-bit float in the usual decimal notation, or the words for infinity
// and not-a-number.
std::expected<std::optional<float>, GatewayError> env_f32(const EnvLookup& env,
                                                          std::string_view name) {
  auto value = env_string(env, name);
  if (!value) return std::optional<float>{};
  std::string_view digits = *value;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  const std::string lowered = zazava::text::to_ascii_lower(digits);
  if (lowered == "inf" || lowered == "infinity") {
    return std::optional<float>(negative ? -INFINITY : INFINITY);
  }
  if (lowered == "nan") return std::optional<float>(NAN);
  bool valid = !digits.empty();
  bool seen_digit = false;
  bool seen_dot = false;
  bool seen_exponent = false;
  for (std::size_t i = 0; i < digits.size() && valid; ++i) {
    const char c = digits[i];
    if (c >= '0' && c <= '9') {
      seen_digit = true;
    } else if (c == '.' && !seen_dot && !seen_exponent) {
      seen_dot = true;
    } else if ((c == 'e' || c == 'E') && seen_digit && !seen_exponent) {
      seen_exponent = true;
      if (i + 1 < digits.size() && (digits[i + 1] == '+' || digits[i + 1] == '-')) ++i;
      if (i + 1 >= digits.size()) valid = false;
    } else {
      valid = false;
    }
  }
  if (!valid || !seen_digit) {
    return std::unexpected(
        config_error(fmt::format("Invalid value for {}: invalid float literal", name)));
  }
  return std::optional<float>(std::strtof(value->c_str(), nullptr));
}

}  // namespace

std::string provider_env_var_name(std::string_view entry, std::string_view suffix) {
  std::string form;
  for (unsigned char c : entry) {
    if (c >= 'a' && c <= 'z') {
      form.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      form.push_back(static_cast<char>(c));
    } else if (c < 0x80 || c >= 0xC0) {
      // One "_" per character: continuation bytes of a UTF-8 sequence add none.
      form.push_back('_');
    }
  }
  return fmt::format("VARROW_PROVIDER_{}_{}", form, suffix);
}

std::expected<std::vector<ProviderConfig>, GatewayError> load_providers_from_env(
    const EnvLookup& env) {
  if (is_sidecar_mode(env) && !env_string(env, "VARROW_PROVIDERS")) {
    return std::vector<ProviderConfig>{};
  }
  auto names = parse_env_list(env, "VARROW_PROVIDERS");
  if (!names) {
    return std::unexpected(
        config_error("VARROW_PROVIDERS must be set with at least one provider name"));
  }
  if (names->empty()) {
    return std::unexpected(
        config_error("VARROW_PROVIDERS must contain at least one provider name"));
  }
  std::vector<ProviderConfig> providers;
  for (const auto& name : *names) {
    const auto var = [&](std::string_view suffix) { return provider_env_var_name(name, suffix); };
    auto type = env_string(env, var("TYPE"));
    if (!type) {
      return std::unexpected(
          config_error(fmt::format("Missing required env var: {}", var("TYPE"))));
    }
    const auto* entry = providers::lookup_provider_catalog(zazava::text::to_unicode_lower(*type));
    auto key = env_string(env, var("API_KEY"));
    if (!key && !(entry != nullptr && entry->skip_api_key)) {
      return std::unexpected(
          config_error(fmt::format("Missing required env var: {}", var("API_KEY"))));
    }
    ProviderConfig p;
    p.name = name;
    p.provider_type = *type;
    p.api_key = key.value_or("");
    std::expected<void, GatewayError> status;
    const auto optional_text = [&](std::string_view suffix, std::optional<std::string>& field) {
      if (auto value = env_string(env, var(suffix))) field = *value;
    };
    optional_text("BASE_URL", p.base_url);
    optional_text("API_VERSION", p.api_version);
    optional_text("ORGANIZATION", p.organization);
    optional_text("PROJECT", p.project);
    if (status = apply(env, var("WEIGHT"), p.weight, env_f32); !status)
      return std::unexpected(status.error());
    if (status = apply(env, var("RPM"), p.rpm, env_u32); !status)
      return std::unexpected(status.error());
    if (status = apply(env, var("TPM"), p.tpm, env_u32); !status)
      return std::unexpected(status.error());
    if (status = apply(env, var("MAX_CONCURRENT_REQUESTS"), p.max_concurrent_requests, env_u32);
        !status) {
      return std::unexpected(status.error());
    }
    if (status = apply(env, var("TIMEOUT"), p.timeout, env_u64); !status)
      return std::unexpected(status.error());
    if (status = apply(env, var("MAX_RETRIES"), p.max_retries, env_u32); !status) {
      return std::unexpected(status.error());
    }
    if (status = apply(env, var("ENABLED"), p.enabled, env_bool); !status)
      return std::unexpected(status.error());
    if (auto models = parse_env_list(env, var("MODELS"))) p.models = *models;
    if (auto tags = parse_env_list(env, var("TAGS"))) p.tags = *tags;
    providers.push_back(std::move(p));
  }
  return providers;
}

std::expected<GatewayConfig, GatewayError> load_config_from_env(const ValidationContext& context) {
  zazava::log::logger("varrow::config")->info("Loading configuration from environment variables");
  const EnvLookup& env = context.env;
  GatewayConfig config;
  config.storage.database.url = "postgresql://localhost/varrow";
  config.storage.redis.url = "redis://localhost:6379";

  std::expected<void, GatewayError> status;
#define ZELM_APPLY(name, field, reader) \
  if (status = apply(env, name, field, reader); !status) return std::unexpected(status.error())
  ZELM_APPLY("VARROW_HOST", config.server.host, text);
  ZELM_APPLY("VARROW_PORT", config.server.port, env_u16);
  ZELM_APPLY("VARROW_WORKERS", config.server.workers, env_u64);
  ZELM_APPLY("VARROW_TIMEOUT", config.server.timeout, env_u64);
  ZELM_APPLY("VARROW_DATABASE_URL", config.storage.database.url, text);
  ZELM_APPLY("VARROW_DATABASE_MAX_CONNECTIONS", config.storage.database.max_connections, env_u32);
  ZELM_APPLY("VARROW_DATABASE_CONNECTION_TIMEOUT", config.storage.database.connection_timeout,
             env_u64);
  ZELM_APPLY("VARROW_DATABASE_SSL", config.storage.database.ssl, env_bool);
  ZELM_APPLY("VARROW_DATABASE_ENABLED", config.storage.database.enabled, env_bool);
  ZELM_APPLY("VARROW_REDIS_URL", config.storage.redis.url, text);
  ZELM_APPLY("VARROW_REDIS_ENABLED", config.storage.redis.enabled, env_bool);
  ZELM_APPLY("VARROW_REDIS_MAX_CONNECTIONS", config.storage.redis.max_connections, env_u32);
  ZELM_APPLY("VARROW_REDIS_CONNECTION_TIMEOUT", config.storage.redis.connection_timeout, env_u64);
  ZELM_APPLY("VARROW_REDIS_CLUSTER", config.storage.redis.cluster, env_bool);
  ZELM_APPLY("VARROW_ENABLE_JWT", config.auth.enable_jwt, env_bool);
  ZELM_APPLY("VARROW_ENABLE_API_KEY", config.auth.enable_api_key, env_bool);
  if (is_sidecar_mode(env)) {
    config.auth.enable_jwt = false;
    config.auth.enable_api_key = false;
    config.storage.database.enabled = false;
    config.storage.redis.enabled = false;
    config.rate_limit.enabled = false;
  }
  if (auto secret = env_string(env, "VARROW_JWT_SECRET")) {
    config.auth.jwt_secret = *secret;
  } else if (config.auth.enable_jwt) {
    return std::unexpected(
        config_error("VARROW_JWT_SECRET is required when VARROW_ENABLE_JWT is enabled"));
  }
  ZELM_APPLY("VARROW_JWT_EXPIRATION", config.auth.jwt_expiration, env_u64);
  ZELM_APPLY("VARROW_API_KEY_HEADER", config.auth.api_key_header, text);
  auto providers = load_providers_from_env(env);
  if (!providers) return std::unexpected(providers.error());
  config.providers = std::move(*providers);
  if (auto source = env_string(env, "VARROW_PRICING_SOURCE")) config.pricing.source = *source;
  ZELM_APPLY("VARROW_CACHE_ENABLED", config.cache.enabled, env_bool);
  ZELM_APPLY("VARROW_RATE_LIMIT_ENABLED", config.rate_limit.enabled, env_bool);
  ZELM_APPLY("VARROW_ENTERPRISE_ENABLED", config.enterprise.enabled, env_bool);
#undef ZELM_APPLY
  if (auto valid = validate_gateway_config(config, context); !valid) {
    return std::unexpected(valid.error());
  }
  return config;
}

}  // namespace zelm::config
