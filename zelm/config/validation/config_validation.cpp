#include "zelm/config/validation/config_validation.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "zelm/core/providers/provider_catalog.h"
#include "zelm/core/providers/provider_type.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace zelm::config {

namespace {

using Result = std::expected<void, std::string>;

Result fail(std::string message) {
  return std::unexpected(std::move(message));
}

bool blank(std::string_view text) {
  return zazava::text::trim_white_space(text).empty();
}

// The type rule: a catalogue kind, or a kind the factory can build.
bool is_supported_provider_type(std::string_view provider_type) {
  const std::string t =
      zazava::text::to_unicode_lower(zazava::text::trim_white_space(provider_type));
  if (t.empty()) return false;
  if (providers::lookup_provider_catalog(t) != nullptr) return true;
  auto parsed = providers::parse_provider_type(t);
  return parsed && parsed->kind != providers::ProviderKind::kPydanticAI;
}

Result validate_server(const ServerConfig& server) {
  zazava::log::logger("varrow::config::validation::config_validators")
      ->debug("Validating server configuration");
  if (server.host.empty()) return fail("Server host cannot be empty");
  if (server.port == 0) return fail("Server port must be between 1 and 65535");
  if (server.port < 1024) return fail("Server port should be >= 1024 for non-root users");
  if (server.workers && *server.workers == 0) return fail("Worker count must be greater than 0");
  if (server.workers && *server.workers > 1000) return fail("Worker count seems too high (>1000)");
  if (server.timeout == 0) return fail("Server timeout must be greater than 0");
  if (server.timeout > 3600) return fail("Server timeout should not exceed 1 hour");
  if (server.max_body_size == 0) return fail("Max body size must be greater than 0");
  if (server.max_body_size > 104'857'600) return fail("Max body size should not exceed 100MB");
  if (server.tls && server.tls->cert_file.empty())
    return fail("TLS cert file path cannot be empty");
  if (server.tls && server.tls->key_file.empty()) return fail("TLS key file path cannot be empty");
  return validate_cors_config(server.cors);
}

Result validate_providers(const std::vector<ProviderConfig>& providers,
                          const ValidationContext& context) {
  if (providers.empty()) {
    if (is_sidecar_mode(context.env)) return {};
    return fail("At least one provider must be configured");
  }
  std::set<std::string> seen;
  for (const auto& p : providers) {
    if (!seen.insert(p.name).second)
      return fail(fmt::format("Duplicate provider name: {}", p.name));
    zazava::log::logger("varrow::config::validation::config_validators")
        ->debug("Validating provider configuration: {}", p.name);
    if (p.name.empty()) return fail("Provider name cannot be empty");
    if (p.provider_type.empty())
      return fail(fmt::format("Provider {} type cannot be empty", p.name));
    if (!is_supported_provider_type(p.provider_type)) {
      return fail(
          fmt::format("Provider {} type '{}' is not supported by current runtime factory/catalog",
                      p.name, p.provider_type));
    }
    const auto* entry =
        providers::lookup_provider_catalog(zazava::text::to_unicode_lower(p.provider_type));
    const bool key_optional = entry != nullptr && entry->skip_api_key;
    if (!key_optional && p.api_key.empty()) {
      return fail(fmt::format("Provider {} API key cannot be empty", p.name));
    }
    if (p.weight <= 0.0f)
      return fail(fmt::format("Provider {} weight must be greater than 0", p.name));
    if (p.weight > 100.0f)
      return fail(fmt::format("Provider {} weight should not exceed 100", p.name));
    if (p.timeout == 0)
      return fail(fmt::format("Provider {} timeout must be greater than 0", p.name));
    if (p.timeout > 300) {
      return fail(fmt::format("Provider {} timeout should not exceed 5 minutes", p.name));
    }
    if (p.base_url) {
      auto safe = check_url_ssrf(*p.base_url, fmt::format("Provider {} base URL", p.name),
                                 context.resolver);
      if (!safe) return fail(safe.error());
    }
    if (p.rpm == 0) return fail(fmt::format("Provider {} RPM must be greater than 0", p.name));
    if (p.tpm == 0) return fail(fmt::format("Provider {} TPM must be greater than 0", p.name));
    if (p.max_concurrent_requests == 0) {
      return fail(
          fmt::format("Provider {} max concurrent requests must be greater than 0", p.name));
    }
    if (auto retry = validate_retry_config(p.retry); !retry) return retry;
    if (auto check = validate_provider_health_check(p.health_check); !check) return check;
  }
  return {};
}

}  // namespace

Result validate_cors_config(const CorsConfig& cors) {
  if (!cors.enabled) return {};
  const bool wildcard = std::find(cors.allowed_origins.begin(), cors.allowed_origins.end(), "*") !=
                        cors.allowed_origins.end();
  if (!wildcard) return {};
  if (cors.allow_credentials) {
    return fail(
        "CORS cannot allow all origins (*) when credentials are enabled for security reasons");
  }
  zazava::log::logger("varrow::config::models::server")
      ->warn("CORS allows all origins. This may be insecure for production.");
  return {};
}

Result validate_retry_config(const RetryConfig& retry) {
  if (retry.base_delay == 0) return fail("Retry base delay must be greater than 0");
  if (retry.max_delay == 0) return fail("Retry max delay must be greater than 0");
  if (retry.max_delay < retry.base_delay)
    return fail("Retry base delay cannot be greater than max delay");
  if (!(retry.backoff_multiplier > 0.0) && !std::isnan(retry.backoff_multiplier)) {
    return fail("Retry backoff multiplier must be greater than 0");
  }
  if (retry.jitter < 0.0 || retry.jitter > 1.0)
    return fail("Retry jitter must be between 0.0 and 1.0");
  return {};
}

Result validate_provider_health_check(const ProviderHealthCheckConfig& check) {
  if (check.interval == 0) return fail("Health check interval must be greater than 0");
  if (check.failure_threshold == 0)
    return fail("Health check failure threshold must be greater than 0");
  if (check.recovery_timeout == 0)
    return fail("Health check recovery timeout must be greater than 0");
  if (check.expected_codes.empty()) return fail("Health check expected codes cannot be empty");
  return {};
}

Result validate_router_config(const GatewayRouterConfig& router) {
  zazava::log::logger("varrow::config::validation::router_validators")
      ->debug("Validating router configuration");
  const auto& breaker = router.circuit_breaker;
  const auto& balancer = router.load_balancer;
  if (breaker.failure_threshold == 0)
    return fail("Circuit breaker failure threshold must be greater than 0");
  if (breaker.recovery_timeout == 0)
    return fail("Circuit breaker recovery timeout must be greater than 0");
  if (breaker.min_requests == 0) return fail("Circuit breaker min requests must be greater than 0");
  if (breaker.min_requests != 10) {
    return fail("router.circuit_breaker.min_requests is not supported by runtime router yet");
  }
  if (breaker.success_threshold != 3) {
    return fail("router.circuit_breaker.success_threshold is not supported by runtime router yet");
  }
  if (balancer.sticky_sessions) {
    return fail("router.load_balancer.sticky_sessions is not supported by runtime router yet");
  }
  if (balancer.session_timeout != 3600) {
    return fail("router.load_balancer.session_timeout is not supported by runtime router yet");
  }
  return {};
}

Result validate_storage_config(const StorageConfig& storage) {
  zazava::log::logger("varrow::config::validation::storage_validators")
      ->debug("Validating storage configuration");
  const auto& db = storage.database;
  if (db.enabled) {
    if (db.url.empty()) return fail("Database URL cannot be empty");
    if (!db.url.starts_with("postgresql://") && !db.url.starts_with("postgres://")) {
      return fail("Only PostgreSQL databases are supported");
    }
    if (db.max_connections == 0) return fail("Database max connections must be greater than 0");
    if (db.max_connections > 1000) return fail("Database max connections should not exceed 1000");
    if (db.connection_timeout == 0)
      return fail("Database connection timeout must be greater than 0");
  }
  const auto& redis = storage.redis;
  if (redis.enabled) {
    if (redis.url.empty()) return fail("Redis URL cannot be empty");
    if (!redis.url.starts_with("redis://") && !redis.url.starts_with("rediss://")) {
      return fail("Redis URL must start with redis:// or rediss://");
    }
    if (redis.max_connections == 0) return fail("Redis max connections must be greater than 0");
    if (redis.connection_timeout == 0)
      return fail("Redis connection timeout must be greater than 0");
  }
  const auto& files = storage.files;
  if (files.storage_type != "local" && files.storage_type != "s3") {
    return fail(fmt::format("Unsupported file storage type: {}", files.storage_type));
  }
  if (files.storage_type == "local" && files.local_path && blank(*files.local_path)) {
    return fail("File storage local_path cannot be empty");
  }
  if (files.storage_type == "s3") {
    if (!files.s3) return fail("File storage s3 configuration is required when storage_type is s3");
    if (blank(files.s3->bucket)) return fail("File storage S3 bucket cannot be empty");
    if (blank(files.s3->region)) return fail("File storage S3 region cannot be empty");
    if (blank(files.s3->access_key_id))
      return fail("File storage S3 access_key_id cannot be empty");
    if (blank(files.s3->secret_access_key)) {
      return fail("File storage S3 secret_access_key cannot be empty");
    }
  }
  if (storage.vector_db) {
    const auto& vector = *storage.vector_db;
    if (vector.db_type == "weaviate" || vector.db_type == "pinecone") {
      return fail(fmt::format(
          "Vector DB type '{}' is declared but not implemented yet. Implemented types: {}",
          vector.db_type, "qdrant"));
    }
    if (vector.db_type != "qdrant") {
      return fail(fmt::format("Unsupported vector DB type: {}. Implemented types: {}",
                              vector.db_type, "qdrant"));
    }
    if (vector.url.empty()) return fail("Vector DB URL cannot be empty");
    if (vector.index_name.empty()) return fail("Vector DB index name cannot be empty");
  }
  return {};
}

Result validate_auth_config(const AuthConfig& auth) {
  zazava::log::logger("varrow::config::validation::auth_validators")
      ->debug("Validating auth configuration");
  if (auth.enable_jwt && auth.jwt_secret.empty()) {
    return fail(
        "JWT authentication is enabled but jwt_secret is empty. Set a secure jwt_secret (>= 32 "
        "bytes for HS256 256-bit minimum) or disable JWT auth with enable_jwt: false");
  }
  if (auth.enable_jwt && auth.jwt_secret.size() < 32) {
    return fail("JWT secret must be at least 32 bytes (256-bit) for HS256 security");
  }
  if (auth.enable_jwt && std::all_of(auth.jwt_secret.begin(), auth.jwt_secret.end(),
                                     [](char c) { return c >= 'a' && c <= 'z'; })) {
    return fail("JWT secret should contain mixed case letters, numbers, and special characters");
  }
  if (auth.jwt_expiration < 300)
    return fail("JWT expiration should be at least 5 minutes (300 seconds)");
  if (auth.jwt_expiration > 2'592'000) {
    return fail("JWT expiration should not exceed 30 days for security reasons");
  }
  if (auth.enable_api_key && auth.api_key_header.empty()) {
    return fail("API key header name cannot be empty when API key auth is enabled");
  }
  if (auth.rbac.enabled && auth.rbac.default_role.empty()) {
    return fail("Default role cannot be empty when RBAC is enabled");
  }
  return {};
}

Result validate_monitoring_config(const MonitoringConfig& monitoring) {
  zazava::log::logger("varrow::config::validation::monitoring_validators")
      ->debug("Validating monitoring configuration");
  if (monitoring.metrics.enabled && monitoring.metrics.port == 0) {
    return fail("Metrics port must be greater than 0 when metrics are enabled");
  }
  if (monitoring.metrics.path.empty()) return fail("Metrics path cannot be empty");
  if (!monitoring.metrics.path.starts_with("/")) return fail("Metrics path must start with '/'");
  if (monitoring.tracing.enabled && !monitoring.tracing.endpoint) {
    return fail("Tracing endpoint must be specified when tracing is enabled");
  }
  if (monitoring.tracing.service_name.empty()) return fail("Service name cannot be empty");
  if (monitoring.health.path.empty()) return fail("Health check path cannot be empty");
  if (!monitoring.health.path.starts_with("/"))
    return fail("Health check path must start with '/'");
  return {};
}

Result validate_cache_config(const CacheConfig& cache) {
  if (!cache.enabled) return {};
  if (cache.ttl == 0) return fail("Cache TTL must be greater than 0");
  if (cache.max_size == 0) return fail("Cache max size must be greater than 0");
  if (cache.semantic_cache &&
      (cache.similarity_threshold <= 0.0 || cache.similarity_threshold > 1.0)) {
    return fail("Semantic cache similarity threshold must be between 0 and 1");
  }
  return {};
}

Result validate_rate_limit_config(const RateLimitConfig& rate_limit) {
  if (!rate_limit.enabled) return {};
  if (rate_limit.default_rpm == 0) return fail("Default RPM must be greater than 0");
  if (rate_limit.default_tpm == 0) return fail("Default TPM must be greater than 0");
  return {};
}

Result validate_enterprise_config(const EnterpriseConfig& enterprise) {
  if (!enterprise.enabled || !enterprise.sso) return {};
  const auto& sso = *enterprise.sso;
  if (sso.provider != "saml" && sso.provider != "oidc" && sso.provider != "oauth2") {
    return fail(fmt::format("Unsupported SSO provider: {}. Supported providers: {}", sso.provider,
                            R"(["saml", "oidc", "oauth2"])"));
  }
  if (sso.client_id.empty()) return fail("SSO client ID cannot be empty");
  if (sso.client_secret.empty()) return fail("SSO client secret cannot be empty");
  if (sso.redirect_url.empty()) return fail("SSO redirect URL cannot be empty");
  return {};
}

Result validate_pricing_config(const GatewayPricingConfig& pricing) {
  if (pricing.source && blank(*pricing.source)) {
    return fail("Pricing source cannot be empty when provided");
  }
  return {};
}

std::expected<void, GatewayError> validate_gateway_config(const GatewayConfig& config,
                                                          const ValidationContext& context) {
  zazava::log::logger("varrow::config")->debug("Validating configuration");
  const auto validators = zazava::log::logger("varrow::config::validation::config_validators");
  validators->debug("Validating gateway configuration");
  const auto wrap = [](const std::string& message) {
    return std::unexpected(config_error("Gateway config error: " + message));
  };
  if (config.schema_version.empty()) return wrap("Schema version cannot be empty");
  if (config.schema_version != "1.0") {
    return wrap(fmt::format("Unsupported schema version '{}'. Supported versions: {}",
                            config.schema_version, "1.0"));
  }
  if (auto server = validate_server(config.server); !server) return wrap(server.error());
  if (auto providers = validate_providers(config.providers, context); !providers) {
    return wrap(providers.error());
  }
  using Section = std::function<Result()>;
  const Section sections[] = {
      [&] { return validate_router_config(config.router); },
      [&] { return validate_storage_config(config.storage); },
      [&] { return validate_auth_config(config.auth); },
      [&] { return validate_monitoring_config(config.monitoring); },
      [&] { return validate_cache_config(config.cache); },
      [&] { return validate_rate_limit_config(config.rate_limit); },
      [&] { return validate_enterprise_config(config.enterprise); },
      [&] { return validate_pricing_config(config.pricing); },
  };
  for (const auto& section : sections) {
    if (auto result = section(); !result) return wrap(result.error());
  }
  validators->debug("Gateway configuration validation completed");
  const auto auth_log = zazava::log::logger("varrow::config::models::auth");
  if (!config.auth.enable_jwt && !config.auth.enable_api_key) {
    auth_log->warn(
        "Authentication is disabled! This is insecure for production use. Enable JWT or API key "
        "authentication before deploying to production.");
  } else if (config.auth.enable_api_key && !config.auth.api_key_hmac_secret) {
    auth_log->warn(
        "API key authentication is enabled without api_key_hmac_secret. API keys are hashed with "
        "plain SHA-256, which is vulnerable to offline brute-force if the database is "
        "compromised. Set api_key_hmac_secret to a secure random value (>= 32 chars) to use "
        "HMAC-SHA256 instead.");
  }
  zazava::log::logger("varrow::config")->debug("Configuration validation completed");
  return {};
}

}  // namespace zelm::config
