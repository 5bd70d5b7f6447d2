#pragma once

#include "zelm/config/environment.h"
#include "zelm/config/gateway_config.h"
#include "zelm/config/validation/url_safety.h"
#include "zelm/core/errors/gateway_error.h"

#include <expected>
#include <string>

namespace zelm::config {

// What validation needs from outside: the environment (sidecar mode is read
// afresh on each pass) and the resolver for provider base URLs.
struct ValidationContext {
  EnvLookup env = process_environment();
  HostResolver resolver = system_host_resolver();
};

// The first failing rule as a configuration error whose message reads
// "Gateway config error: {rule's message}"; warnings are only logged.
std::expected<void, GatewayError> validate_gateway_config(const GatewayConfig& config,
                                                          const ValidationContext& context = {});

// Section checks; each returns its rule's message.
std::expected<void, std::string> validate_cors_config(const CorsConfig& cors);
std::expected<void, std::string> validate_retry_config(const RetryConfig& retry);
std::expected<void, std::string> validate_provider_health_check(
    const ProviderHealthCheckConfig& check);
std::expected<void, std::string> validate_router_config(const GatewayRouterConfig& router);
std::expected<void, std::string> validate_storage_config(const StorageConfig& storage);
std::expected<void, std::string> validate_auth_config(const AuthConfig& auth);
std::expected<void, std::string> validate_monitoring_config(const MonitoringConfig& monitoring);
std::expected<void, std::string> validate_cache_config(const CacheConfig& cache);
std::expected<void, std::string> validate_rate_limit_config(const RateLimitConfig& rate_limit);
std::expected<void, std::string> validate_enterprise_config(const EnterpriseConfig& enterprise);
std::expected<void, std::string> validate_pricing_config(const GatewayPricingConfig& pricing);

}  // namespace zelm::config
