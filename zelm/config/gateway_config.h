#pragma once

// The configuration of the gateway: one record of sections, read from YAML
// (yaml_config_reader.h) or built from VARROW_ variables (env_config.h), and
// checked by validation/config_validation.h before the server is built.
// Defaults here are those a key takes when it is absent from its mapping.

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelm::config {

// Settings maps keep JSON values; their order is not kept.
using SettingsMap = std::map<std::string, boost::json::value>;

std::vector<std::string> default_cors_methods();
std::vector<std::string> default_cors_headers();
std::vector<std::string> default_admin_roles();
// The executable's folder joined with "config/model_prices_extended.json",
// or that relative text when the folder cannot be had.
std::string default_pricing_file_path();

struct TlsConfig {
  std::string cert_file;
  std::string key_file;
  std::optional<std::string> ca_file;
  bool require_client_cert = false;
  bool http2 = false;
};

struct CorsConfig {
  bool enabled = true;
  std::vector<std::string> allowed_origins;
  std::vector<std::string> allowed_methods = default_cors_methods();
  std::vector<std::string> allowed_headers = default_cors_headers();
  std::uint32_t max_age = 3600;
  bool allow_credentials = false;
};

struct ServerConfig {
  std::string host = "0.0.0.0";
  std::uint16_t port = 8000;
  std::optional<std::uint64_t> workers;
  std::optional<std::uint64_t> max_connections;
  std::uint64_t timeout = 30;
  std::uint64_t max_body_size = 10'485'760;
  bool dev_mode = false;
  std::optional<TlsConfig> tls;
  CorsConfig cors;
  std::vector<std::string> features;
  std::vector<std::string> trusted_proxies;
  std::uint64_t stream_idle_timeout = 300;
};

struct RetryConfig {
  std::uint64_t base_delay = 100;
  std::uint64_t max_delay = 5000;
  double backoff_multiplier = 2.0;
  double jitter = 0.0;
};
// The retry settings of an entry without a `retry` key.
RetryConfig default_provider_retry();

struct ProviderHealthCheckConfig {
  std::uint64_t interval = 30;
  std::uint32_t failure_threshold = 5;
  std::uint64_t recovery_timeout = 60;
  std::optional<std::string> endpoint;
  std::vector<std::uint16_t> expected_codes;
};
// The health-check settings of an entry without a `health_check` key.
ProviderHealthCheckConfig default_provider_health_check();

struct ProviderConfig {
  std::string name;
  std::string provider_type;
  std::string api_key;
  std::optional<std::string> base_url;
  std::optional<std::string> api_version;
  std::optional<std::string> organization;
  std::optional<std::string> project;
  float weight = 1.0f;
  std::uint32_t rpm = 1000;
  std::uint32_t tpm = 100'000;
  std::uint32_t max_concurrent_requests = 10;
  std::uint64_t timeout = 30;
  std::uint32_t max_retries = 3;
  RetryConfig retry = default_provider_retry();
  ProviderHealthCheckConfig health_check = default_provider_health_check();
  SettingsMap settings;
  std::vector<std::string> models;
  std::vector<std::string> tags;
  bool enabled = true;
};

enum class RateLimitStrategy : std::uint8_t { kTokenBucket, kFixedWindow, kSlidingWindow };
// "TokenBucket", "FixedWindow", "SlidingWindow".
const char* rate_limit_strategy_display_name(RateLimitStrategy strategy);

struct RateLimitConfig {
  bool enabled = false;
  RateLimitStrategy strategy = RateLimitStrategy::kTokenBucket;
  std::uint32_t default_rpm = 1000;
  std::uint32_t default_tpm = 100'000;
  std::optional<std::uint32_t> requests_per_second;
  std::optional<std::uint32_t> requests_per_minute;
  std::optional<std::uint32_t> tokens_per_minute;
  std::optional<std::uint32_t> burst_size;
};

struct GatewayPricingConfig {
  std::optional<std::string> source = default_pricing_file_path();
};

struct MetricsConfig {
  bool enabled = true;
  std::uint16_t port = 9090;
  std::string path = "/metrics";
  std::uint64_t interval_seconds = 15;
};

struct JaegerConfig {
  std::string agent_endpoint;
  std::string service_name;
};

struct TracingConfig {
  bool enabled = false;
  std::optional<std::string> endpoint;
  std::string service_name = "varrow";
  double sampling_rate = 0.1;
  std::optional<JaegerConfig> jaeger;
};

struct HealthConfig {
  std::string path = "/health";
  bool detailed = true;
};

enum class LogFormat : std::uint8_t { kText, kJson, kStructured };

struct LogOutputConsole {};
struct LogOutputFile {
  std::string path;
};
struct LogOutputSyslog {
  std::string facility;
};
using LogOutput = std::variant<LogOutputConsole, LogOutputFile, LogOutputSyslog>;

struct LoggingConfig {
  std::string level = "info";
  LogFormat format = LogFormat::kJson;
  std::vector<LogOutput> outputs;
};

struct MonitoringConfig {
  MetricsConfig metrics;
  TracingConfig tracing;
  HealthConfig health;
  std::optional<LoggingConfig> logging;
};

struct CacheConfig {
  bool enabled = false;
  std::uint64_t ttl = 3600;
  std::uint64_t max_size = 1000;
  bool semantic_cache = false;
  double similarity_threshold = 0.95;
};

struct DatabaseConfig {
  std::string url;
  std::uint32_t max_connections = 10;
  std::uint64_t connection_timeout = 5;
  bool ssl = false;
  bool enabled = false;
  bool fallback_to_sqlite = false;
};

struct RedisConfig {
  std::string url;
  bool enabled = false;
  std::uint32_t max_connections = 20;
  std::uint64_t connection_timeout = 5;
  bool cluster = false;
};

struct S3Config {
  std::string bucket;
  std::string region;
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> endpoint;
};

struct FileStorageConfig {
  std::string storage_type = "local";
  std::optional<std::string> local_path;
  std::optional<S3Config> s3;
};

struct VectorDbConfig {
  std::string db_type;
  std::string url;
  std::string api_key;
  std::string index_name;
};

struct StorageConfig {
  DatabaseConfig database;
  RedisConfig redis;
  FileStorageConfig files;
  std::optional<VectorDbConfig> vector_db;
};

enum class RoutingStrategy : std::uint8_t {
  kSimpleShuffle,
  kLeastBusy,
  kUsageBased,
  kLatencyBased,
  kPriorityBased,
  kRateLimitAware,
  kRoundRobin,
};
// The value names the router logs ("SimpleShuffle", ..., "RoundRobin").
const char* routing_strategy_name(RoutingStrategy strategy);

struct CircuitBreakerConfig {
  std::uint32_t failure_threshold = 5;
  std::uint64_t recovery_timeout = 60;
  std::uint32_t min_requests = 10;
  std::uint32_t success_threshold = 3;
};

struct LoadBalancerConfig {
  bool health_check_enabled = true;
  bool sticky_sessions = false;
  std::uint64_t session_timeout = 3600;
};

struct GatewayRouterConfig {
  RoutingStrategy strategy = RoutingStrategy::kRoundRobin;
  CircuitBreakerConfig circuit_breaker;
  LoadBalancerConfig load_balancer;
};

struct RbacConfig {
  bool enabled = false;
  std::string default_role = "user";
  std::vector<std::string> admin_roles = default_admin_roles();
};

struct AuthConfig {
  bool enable_jwt = true;
  bool enable_api_key = true;
  std::string jwt_secret;
  std::uint64_t jwt_expiration = 86'400;
  std::string api_key_header = "Authorization";
  std::optional<std::string> api_key_hmac_secret;
  RbacConfig rbac;
};

struct SsoConfig {
  std::string provider;
  std::string client_id;
  std::string client_secret;
  std::string redirect_url;
  SettingsMap settings;
};

struct EnterpriseConfig {
  bool enabled = false;
  std::optional<SsoConfig> sso;
  bool audit_logging = false;
  bool advanced_analytics = false;
};

struct GatewayConfig {
  std::string schema_version = "1.0";
  ServerConfig server;
  std::vector<ProviderConfig> providers;
  GatewayRouterConfig router;
  StorageConfig storage;
  AuthConfig auth;
  MonitoringConfig monitoring;
  CacheConfig cache;
  RateLimitConfig rate_limit;
  EnterpriseConfig enterprise;
  GatewayPricingConfig pricing;
};

}  // namespace zelm::config
