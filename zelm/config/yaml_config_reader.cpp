#include "zelm/config/yaml_config_reader.h"

#include "zelm/config/yaml_document.h"
#include "zelm/config/yaml_reader.h"

#include <fmt/format.h>

#include <cctype>

namespace zelm::config {

namespace {

using Kind = YamlNode::Kind;

template <typename F>
ReadStatus on_success(ReadStatus status, F&& done) {
  if (status) done();
  return status;
}

template <typename T>
RecordField field(YamlReader& reader, std::string_view name, T& member, bool required = false) {
  return RecordField{name, [&reader, &member](YamlRef v) { return reader.read(v, member); },
                     required};
}

RecordField usize_field(YamlReader& reader, std::string_view name, std::uint64_t& member) {
  return RecordField{name,
                     [&reader, &member](YamlRef v) { return reader.read_u64(v, member, "usize"); }};
}

RecordField optional_usize_field(YamlReader& reader, std::string_view name,
                                 std::optional<std::uint64_t>& member) {
  return RecordField{name, [&reader, &member](YamlRef v) {
                       return reader.read_optional<std::uint64_t>(
                           v, member, [&reader](YamlRef r, std::uint64_t& out) {
                             return reader.read_u64(r, out, "usize");
                           });
                     }};
}

// ---- server ---------------------------------------------------------------

ReadStatus read_tls(YamlReader& r, YamlRef ref, TlsConfig& out) {
  TlsConfig tls;
  return on_success(
      read_record(
          r, ref, "struct TlsConfig",
          {field(r, "cert_file", tls.cert_file, true), field(r, "key_file", tls.key_file, true),
           field(r, "ca_file", tls.ca_file),
           field(r, "require_client_cert", tls.require_client_cert), field(r, "http2", tls.http2)}),
      [&] { out = std::move(tls); });
}

ReadStatus read_cors(YamlReader& r, YamlRef ref, CorsConfig& out) {
  CorsConfig cors;
  return on_success(
      read_record(
          r, ref, "struct CorsConfig",
          {field(r, "enabled", cors.enabled), field(r, "allowed_origins", cors.allowed_origins),
           field(r, "allowed_methods", cors.allowed_methods),
           field(r, "allowed_headers", cors.allowed_headers), field(r, "max_age", cors.max_age),
           field(r, "allow_credentials", cors.allow_credentials)}),
      [&] { out = std::move(cors); });
}

ReadStatus read_server(YamlReader& r, YamlRef ref, ServerConfig& out) {
  ServerConfig server;
  return on_success(
      read_record(r, ref, "struct ServerConfig",
                  {field(r, "host", server.host), field(r, "port", server.port),
                   optional_usize_field(r, "workers", server.workers),
                   optional_usize_field(r, "max_connections", server.max_connections),
                   field(r, "timeout", server.timeout),
                   usize_field(r, "max_body_size", server.max_body_size),
                   field(r, "dev_mode", server.dev_mode),
                   RecordField{"tls",
                               [&](YamlRef v) {
                                 return r.read_optional<TlsConfig>(v, server.tls,
                                                                   [&r](YamlRef t, TlsConfig& tls) {
                                                                     return read_tls(r, t, tls);
                                                                   });
                               }},
                   RecordField{"cors", [&](YamlRef v) { return read_cors(r, v, server.cors); }},
                   field(r, "features", server.features),
                   field(r, "trusted_proxies", server.trusted_proxies),
                   field(r, "stream_idle_timeout", server.stream_idle_timeout)}),
      [&] { out = std::move(server); });
}

// ---- providers ------------------------------------------------------------

ReadStatus read_retry(YamlReader& r, YamlRef ref, RetryConfig& out) {
  RetryConfig retry;
  return on_success(
      read_record(r, ref, "struct RetryConfig",
                  {field(r, "base_delay", retry.base_delay), field(r, "max_delay", retry.max_delay),
                   field(r, "backoff_multiplier", retry.backoff_multiplier),
                   field(r, "jitter", retry.jitter)}),
      [&] { out = retry; });
}

ReadStatus read_health_check(YamlReader& r, YamlRef ref, ProviderHealthCheckConfig& out) {
  ProviderHealthCheckConfig check;
  return on_success(read_record(r, ref, "struct ProviderHealthCheckConfig",
                                {field(r, "interval", check.interval),
                                 field(r, "failure_threshold", check.failure_threshold),
                                 field(r, "recovery_timeout", check.recovery_timeout),
                                 field(r, "endpoint", check.endpoint),
                                 field(r, "expected_codes", check.expected_codes)}),
                    [&] { out = std::move(check); });
}

ReadStatus read_provider(YamlReader& r, YamlRef ref, ProviderConfig& out) {
  ProviderConfig p;
  return on_success(
      read_record(
          r, ref, "struct ProviderConfig",
          {field(r, "name", p.name, true), field(r, "provider_type", p.provider_type, true),
           field(r, "api_key", p.api_key, true), field(r, "base_url", p.base_url),
           field(r, "api_version", p.api_version), field(r, "organization", p.organization),
           field(r, "project", p.project), field(r, "weight", p.weight), field(r, "rpm", p.rpm),
           field(r, "tpm", p.tpm), field(r, "max_concurrent_requests", p.max_concurrent_requests),
           field(r, "timeout", p.timeout), field(r, "max_retries", p.max_retries),
           RecordField{"retry", [&](YamlRef v) { return read_retry(r, v, p.retry); }},
           RecordField{"health_check",
                       [&](YamlRef v) { return read_health_check(r, v, p.health_check); }},
           field(r, "settings", p.settings), field(r, "models", p.models), field(r, "tags", p.tags),
           field(r, "enabled", p.enabled)}),
      [&] { out = std::move(p); });
}

// ---- rate limit, pricing, cache -------------------------------------------

ReadStatus read_rate_limit(YamlReader& r, YamlRef ref, RateLimitConfig& out) {
  RateLimitConfig limits;
  static const std::vector<std::string_view> kNames = {"token_bucket", "fixed_window",
                                                       "sliding_window"};
  RecordField strategy{"strategy",
                       [&](YamlRef v) -> ReadStatus {
                         std::string_view chosen;
                         if (auto status = r.read_choice(v, kNames, chosen); !status) {
                           return status;
                         }
                         limits.strategy =
                             chosen == "fixed_window"     ? RateLimitStrategy::kFixedWindow
                             : chosen == "sliding_window" ? RateLimitStrategy::kSlidingWindow
                                                          : RateLimitStrategy::kTokenBucket;
                         return {};
                       },
                       false, "algorithm"};
  return on_success(read_record(r, ref, "struct RateLimitConfig",
                                {field(r, "enabled", limits.enabled), std::move(strategy),
                                 field(r, "default_rpm", limits.default_rpm),
                                 field(r, "default_tpm", limits.default_tpm),
                                 field(r, "requests_per_second", limits.requests_per_second),
                                 field(r, "requests_per_minute", limits.requests_per_minute),
                                 field(r, "tokens_per_minute", limits.tokens_per_minute),
                                 field(r, "burst_size", limits.burst_size)}),
                    [&] { out = limits; });
}

ReadStatus read_pricing(YamlReader& r, YamlRef ref, GatewayPricingConfig& out) {
  GatewayPricingConfig pricing;  // source: the default path unless the key says otherwise
  return on_success(
      read_record(r, ref, "struct GatewayPricingConfig", {field(r, "source", pricing.source)}),
      [&] { out = std::move(pricing); });
}

ReadStatus read_cache(YamlReader& r, YamlRef ref, CacheConfig& out) {
  CacheConfig cache;
  return on_success(read_record(r, ref, "struct CacheConfig",
                                {field(r, "enabled", cache.enabled), field(r, "ttl", cache.ttl),
                                 usize_field(r, "max_size", cache.max_size),
                                 field(r, "semantic_cache", cache.semantic_cache),
                                 field(r, "similarity_threshold", cache.similarity_threshold)}),
                    [&] { out = cache; });
}

// ---- monitoring -----------------------------------------------------------

ReadStatus read_log_output(YamlReader& r, YamlRef ref, LogOutput& out) {
  if (auto visited = r.visit(ref); !visited) return visited;
  static const std::vector<std::string_view> kVariants = {"console", "file", "syslog"};
  const YamlNode& n = r.node(ref);
  if (n.kind == Kind::kSequence) {
    // The sequence form: the choice's name, then its one field.
    if (n.items.empty())
      return std::unexpected(r.invalid_type(ref, "internally tagged enum LogOutput"));
    std::string_view chosen;
    if (auto status = r.read_choice(n.items[0], kVariants, chosen); !status) return status;
    if (chosen == "console") {
      out = LogOutputConsole{};
      return {};
    }
    const char* record = chosen == "file" ? "struct variant LogOutput::File with 1 element"
                                          : "struct variant LogOutput::Syslog with 1 element";
    if (n.items.size() < 2) {
      return std::unexpected(r.error_at(ref, fmt::format("invalid length 0, expected {}", record)));
    }
    std::string value;
    if (auto status = r.read(n.items[1], value); !status) return status;
    if (chosen == "file") {
      out = LogOutputFile{value};
    } else {
      out = LogOutputSyslog{value};
    }
    return {};
  }
  if (n.kind != Kind::kMapping) {
    return std::unexpected(r.invalid_type(ref, "internally tagged enum LogOutput"));
  }
  std::optional<std::string_view> variant;
  std::vector<std::pair<std::string, YamlRef>> retained;
  for (const auto& [key_ref, value_ref] : n.entries) {
    const std::string& key = r.node(key_ref).text;
    if (key == "type") {
      if (variant) return std::unexpected(r.error_at(ref, "duplicate field `type`"));
      std::string_view chosen;
      r.push_key("type");
      auto status = r.read_choice(value_ref, kVariants, chosen);
      r.pop();
      if (!status) return status;
      variant = chosen;
    } else {
      retained.emplace_back(key, value_ref);
    }
  }
  if (!variant) return std::unexpected(r.error_at(ref, "missing field `type`"));
  if (*variant == "console") {
    out = LogOutputConsole{};
    return {};
  }
  const std::string field_name = *variant == "file" ? "path" : "facility";
  std::optional<YamlRef> field_ref;
  for (const auto& [key, value_ref] : retained) {
    if (key != field_name) continue;
    if (field_ref) {
      return std::unexpected(r.error_at(ref, fmt::format("duplicate field `{}`", field_name)));
    }
    field_ref = value_ref;
  }
  if (!field_ref) {
    return std::unexpected(r.error_at(ref, fmt::format("missing field `{}`", field_name)));
  }
  // Retained values are generic: a plain number, boolean or null is not text.
  r.push_key(field_name);
  const YamlNode& value = r.node(*field_ref);
  const bool is_text =
      value.kind == Kind::kScalar && (!value.plain || r.describe(*field_ref).starts_with("string"));
  ReadStatus status =
      is_text ? ReadStatus{} : std::unexpected(r.invalid_type(*field_ref, "a string"));
  r.pop();
  if (!status) return status;
  if (*variant == "file") {
    out = LogOutputFile{value.text};
  } else {
    out = LogOutputSyslog{value.text};
  }
  return {};
}

ReadStatus read_logging(YamlReader& r, YamlRef ref, LoggingConfig& out) {
  LoggingConfig logging;
  static const std::vector<std::string_view> kFormats = {"text", "json", "structured"};
  return on_success(
      read_record(r, ref, "struct LoggingConfig",
                  {field(r, "level", logging.level),
                   RecordField{"format",
                               [&](YamlRef v) -> ReadStatus {
                                 std::string_view chosen;
                                 if (auto status = r.read_choice(v, kFormats, chosen); !status) {
                                   return status;
                                 }
                                 logging.format = chosen == "text"   ? LogFormat::kText
                                                  : chosen == "json" ? LogFormat::kJson
                                                                     : LogFormat::kStructured;
                                 return {};
                               }},
                   RecordField{"outputs",
                               [&](YamlRef v) {
                                 return r.read_list<LogOutput>(
                                     v, logging.outputs, [&r](YamlRef item, LogOutput& output) {
                                       return read_log_output(r, item, output);
                                     });
                               }}}),
      [&] { out = std::move(logging); });
}

ReadStatus read_monitoring(YamlReader& r, YamlRef ref, MonitoringConfig& out) {
  MonitoringConfig m;
  auto metrics = [&](YamlRef v) {
    return read_record(r, v, "struct MetricsConfig",
                       {field(r, "enabled", m.metrics.enabled), field(r, "port", m.metrics.port),
                        field(r, "path", m.metrics.path),
                        field(r, "interval_seconds", m.metrics.interval_seconds)});
  };
  auto jaeger = [&](YamlRef v, JaegerConfig& j) {
    return read_record(r, v, "struct JaegerConfig",
                       {field(r, "agent_endpoint", j.agent_endpoint, true),
                        field(r, "service_name", j.service_name, true)});
  };
  auto tracing = [&](YamlRef v) {
    return read_record(
        r, v, "struct TracingConfig",
        {field(r, "enabled", m.tracing.enabled), field(r, "endpoint", m.tracing.endpoint),
         field(r, "service_name", m.tracing.service_name),
         field(r, "sampling_rate", m.tracing.sampling_rate),
         RecordField{"jaeger", [&](YamlRef j) {
                       return r.read_optional<JaegerConfig>(j, m.tracing.jaeger, jaeger);
                     }}});
  };
  auto health = [&](YamlRef v) {
    return read_record(r, v, "struct HealthConfig",
                       {field(r, "path", m.health.path), field(r, "detailed", m.health.detailed)});
  };
  return on_success(read_record(r, ref, "struct MonitoringConfig",
                                {RecordField{"metrics", metrics}, RecordField{"tracing", tracing},
                                 RecordField{"health", health},
                                 RecordField{"logging",
                                             [&](YamlRef v) {
                                               return r.read_optional<LoggingConfig>(
                                                   v, m.logging,
                                                   [&r](YamlRef l, LoggingConfig& logging) {
                                                     return read_logging(r, l, logging);
                                                   });
                                             }}}),
                    [&] { out = std::move(m); });
}

// ---- storage --------------------------------------------------------------

ReadStatus read_storage(YamlReader& r, YamlRef ref, StorageConfig& out) {
  StorageConfig s;
  auto database = [&](YamlRef v) {
    DatabaseConfig& d = s.database;
    return read_record(
        r, v, "struct DatabaseConfig",
        {field(r, "url", d.url, true), field(r, "max_connections", d.max_connections),
         field(r, "connection_timeout", d.connection_timeout), field(r, "ssl", d.ssl),
         field(r, "enabled", d.enabled), field(r, "fallback_to_sqlite", d.fallback_to_sqlite)});
  };
  auto redis = [&](YamlRef v) {
    RedisConfig& d = s.redis;
    return read_record(
        r, v, "struct RedisConfig",
        {field(r, "url", d.url, true), field(r, "enabled", d.enabled),
         field(r, "max_connections", d.max_connections),
         field(r, "connection_timeout", d.connection_timeout), field(r, "cluster", d.cluster)});
  };
  auto s3 = [&](YamlRef v, S3Config& c) {
    return read_record(r, v, "struct S3Config",
                       {field(r, "bucket", c.bucket, true), field(r, "region", c.region, true),
                        field(r, "access_key_id", c.access_key_id, true),
                        field(r, "secret_access_key", c.secret_access_key, true),
                        field(r, "endpoint", c.endpoint)});
  };
  auto files = [&](YamlRef v) {
    FileStorageConfig& f = s.files;
    return read_record(
        r, v, "struct FileStorageConfig",
        {field(r, "storage_type", f.storage_type), field(r, "local_path", f.local_path),
         RecordField{"s3", [&](YamlRef c) { return r.read_optional<S3Config>(c, f.s3, s3); }}});
  };
  auto vector_db = [&](YamlRef v, VectorDbConfig& c) {
    return read_record(
        r, v, "struct VectorDbConfig",
        {field(r, "db_type", c.db_type, true), field(r, "url", c.url, true),
         field(r, "api_key", c.api_key, true), field(r, "index_name", c.index_name, true)});
  };
  return on_success(
      read_record(r, ref, "struct StorageConfig",
                  {RecordField{"database", database, true}, RecordField{"redis", redis, true},
                   RecordField{"files", files, false, "file_storage"},
                   RecordField{"vector_db",
                               [&](YamlRef v) {
                                 return r.read_optional<VectorDbConfig>(v, s.vector_db, vector_db);
                               }}}),
      [&] { out = std::move(s); });
}

// ---- router ---------------------------------------------------------------

ReadStatus read_router(YamlReader& r, YamlRef ref, GatewayRouterConfig& out) {
  GatewayRouterConfig g;
  static const std::vector<std::string_view> kNames = {
      "simple_shuffle", "least_busy",     "usage_based",      "latency_based",
      "cost_based",     "priority_based", "rate_limit_aware", "round_robin"};
  auto strategy = [&](YamlRef v) -> ReadStatus {
    std::string_view chosen;
    if (auto status = r.read_choice(v, kNames, chosen); !status) return status;
    if (chosen == "simple_shuffle") g.strategy = RoutingStrategy::kSimpleShuffle;
    if (chosen == "least_busy") g.strategy = RoutingStrategy::kLeastBusy;
    if (chosen == "usage_based") g.strategy = RoutingStrategy::kUsageBased;
    if (chosen == "latency_based") g.strategy = RoutingStrategy::kLatencyBased;
    if (chosen == "cost_based" || chosen == "priority_based") {
      g.strategy = RoutingStrategy::kPriorityBased;
    }
    if (chosen == "rate_limit_aware") g.strategy = RoutingStrategy::kRateLimitAware;
    if (chosen == "round_robin") g.strategy = RoutingStrategy::kRoundRobin;
    return {};
  };
  auto breaker = [&](YamlRef v) {
    CircuitBreakerConfig& c = g.circuit_breaker;
    return read_record(
        r, v, "struct CircuitBreakerConfig",
        {field(r, "failure_threshold", c.failure_threshold),
         field(r, "recovery_timeout", c.recovery_timeout), field(r, "min_requests", c.min_requests),
         field(r, "success_threshold", c.success_threshold)});
  };
  auto balancer = [&](YamlRef v) {
    LoadBalancerConfig& l = g.load_balancer;
    return read_record(r, v, "struct LoadBalancerConfig",
                       {field(r, "health_check_enabled", l.health_check_enabled),
                        field(r, "sticky_sessions", l.sticky_sessions),
                        field(r, "session_timeout", l.session_timeout)});
  };
  return on_success(
      read_record(r, ref, "struct GatewayRouterConfig",
                  {RecordField{"strategy", strategy}, RecordField{"circuit_breaker", breaker},
                   RecordField{"load_balancer", balancer}}),
      [&] { out = g; });
}

// ---- auth, enterprise -----------------------------------------------------

ReadStatus read_auth(YamlReader& r, YamlRef ref, AuthConfig& out) {
  AuthConfig a;
  auto rbac = [&](YamlRef v) {
    return read_record(
        r, v, "struct RbacConfig",
        {field(r, "enabled", a.rbac.enabled), field(r, "default_role", a.rbac.default_role),
         field(r, "admin_roles", a.rbac.admin_roles)});
  };
  return on_success(
      read_record(
          r, ref, "struct AuthConfig",
          {field(r, "enable_jwt", a.enable_jwt), field(r, "enable_api_key", a.enable_api_key),
           field(r, "jwt_secret", a.jwt_secret, true), field(r, "jwt_expiration", a.jwt_expiration),
           field(r, "api_key_header", a.api_key_header),
           field(r, "api_key_hmac_secret", a.api_key_hmac_secret), RecordField{"rbac", rbac}}),
      [&] { out = std::move(a); });
}

ReadStatus read_enterprise(YamlReader& r, YamlRef ref, EnterpriseConfig& out) {
  EnterpriseConfig e;
  auto sso = [&](YamlRef v, SsoConfig& c) {
    return read_record(
        r, v, "struct SsoConfig",
        {field(r, "provider", c.provider, true), field(r, "client_id", c.client_id, true),
         field(r, "client_secret", c.client_secret, true),
         field(r, "redirect_url", c.redirect_url, true), field(r, "settings", c.settings)});
  };
  return on_success(
      read_record(
          r, ref, "struct EnterpriseConfig",
          {field(r, "enabled", e.enabled),
           RecordField{"sso", [&](YamlRef v) { return r.read_optional<SsoConfig>(v, e.sso, sso); }},
           field(r, "audit_logging", e.audit_logging),
           field(r, "advanced_analytics", e.advanced_analytics)}),
      [&] { out = std::move(e); });
}

// ---- top level ------------------------------------------------------------

ReadStatus read_gateway(YamlReader& r, YamlRef ref, GatewayConfig& out) {
  GatewayConfig g;
  return on_success(
      read_record(
          r, ref, "struct GatewayConfig",
          {field(r, "schema_version", g.schema_version),
           RecordField{"server", [&](YamlRef v) { return read_server(r, v, g.server); }, true},
           RecordField{"providers",
                       [&](YamlRef v) {
                         return r.read_list<ProviderConfig>(v, g.providers,
                                                            [&r](YamlRef item, ProviderConfig& p) {
                                                              return read_provider(r, item, p);
                                                            });
                       },
                       true},
           RecordField{"router", [&](YamlRef v) { return read_router(r, v, g.router); }, true},
           RecordField{"storage", [&](YamlRef v) { return read_storage(r, v, g.storage); }, true},
           RecordField{"auth", [&](YamlRef v) { return read_auth(r, v, g.auth); }, true},
           RecordField{"monitoring", [&](YamlRef v) { return read_monitoring(r, v, g.monitoring); },
                       true},
           RecordField{"cache", [&](YamlRef v) { return read_cache(r, v, g.cache); }},
           RecordField{"rate_limit",
                       [&](YamlRef v) { return read_rate_limit(r, v, g.rate_limit); }},
           RecordField{"enterprise",
                       [&](YamlRef v) { return read_enterprise(r, v, g.enterprise); }},
           RecordField{"pricing", [&](YamlRef v) { return read_pricing(r, v, g.pricing); }}}),
      [&] { out = std::move(g); });
}

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A braced reference would be read as the start of a flow mapping inside a
// flow collection ("[${A}]"). Before parsing, each one is written with two
// private-use characters instead of "${" and "}", which YAML takes as plain
// text; they are turned back before substitution.
constexpr std::string_view kOpenMarker = "\xEE\x80\x80";   // U+E000
constexpr std::string_view kCloseMarker = "\xEE\x80\x81";  // U+E001

std::string mark_braced_references(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 2 < text.size() && text[i + 1] == '{' && is_name_start(text[i + 2])) {
      std::size_t j = i + 3;
      while (j < text.size() && is_name_char(text[j]))
        ++j;
      if (j < text.size() && text[j] == '}') {
        out.append(kOpenMarker).append(text.substr(i + 2, j - i - 2)).append(kCloseMarker);
        i = j + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string unmark_braced_references(std::string text) {
  for (auto [marker, replacement] : {std::pair{kOpenMarker, std::string_view("${")},
                                     std::pair{kCloseMarker, std::string_view("}")}}) {
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
      text.replace(at, marker.size(), replacement);
      at += replacement.size();
    }
  }
  return text;
}

// Puts substituted text back into a scalar; a plain scalar that became empty
// or a null word is then read as such, as if the value had been written there.
void substitute_in_node(YamlNode& node, const EnvLookup& env, const UnsetVariableSink& on_unset) {
  if (node.kind != Kind::kScalar) return;
  if (node.text.find('$') == std::string::npos &&
      node.text.find(kOpenMarker) == std::string::npos) {
    return;
  }
  node.text = substitute_env_vars(unmark_braced_references(std::move(node.text)), env, on_unset);
  if (node.plain && node.tag.empty()) {
    if (node.text.empty()) node.kind = Kind::kNothing;
    if (is_yaml_null(node.text)) node.kind = Kind::kNull;
  }
}

}  // namespace

std::string substitute_env_vars(std::string_view text, const EnvLookup& env,
                                const UnsetVariableSink& on_unset) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$' || i + 1 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t name_begin = 0;
    std::size_t name_end = 0;
    std::size_t match_end = 0;
    if (text[i + 1] == '{' && i + 2 < text.size() && is_name_start(text[i + 2])) {
      std::size_t j = i + 3;
      while (j < text.size() && is_name_char(text[j]))
        ++j;
      if (j < text.size() && text[j] == '}') {
        name_begin = i + 2;
        name_end = j;
        match_end = j + 1;
      }
    }
    if (match_end == 0 && is_name_start(text[i + 1])) {
      std::size_t j = i + 2;
      while (j < text.size() && is_name_char(text[j]))
        ++j;
      name_begin = i + 1;
      name_end = j;
      match_end = j;
    }
    if (match_end == 0) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view name = text.substr(name_begin, name_end - name_begin);
    if (auto value = env(name)) {
      out += *value;
    } else {
      if (on_unset) on_unset(name);
      out.append(text.substr(i, match_end - i));
    }
    i = match_end;
  }
  return out;
}

std::expected<GatewayConfig, std::string> read_gateway_config_yaml(
    std::string_view text, const EnvLookup* env, const UnsetVariableSink& on_unset) {
  const std::string marked = env != nullptr ? mark_braced_references(text) : std::string();
  auto document = parse_yaml_document(env != nullptr ? std::string_view(marked) : text);
  if (!document) {
    const auto& error = document.error();
    std::string message = error.message;
    if (error.has_mark && error.mark.pos > 0) {
      message += fmt::format(" at line {} column {}", error.mark.line, error.mark.column);
    }
    return std::unexpected(std::move(message));
  }
  if (env != nullptr) {
    for (auto& node : document->nodes)
      substitute_in_node(node, *env, on_unset);
  }
  YamlReader reader(*document);
  GatewayConfig config;
  if (auto status = read_gateway(reader, document->root, config); !status) {
    return std::unexpected(status.error().to_string());
  }
  return config;
}

}  // namespace zelm::config
