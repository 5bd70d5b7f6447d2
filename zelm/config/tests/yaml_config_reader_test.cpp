#include "zelm/config/yaml_config_reader.h"

#include <gtest/gtest.h>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <functional>

#include <string>

namespace zelm::config {
namespace {

// Every required section, each as small as it may be.
const std::string kRequired = R"(server:
providers: []
router:
storage:
  database:
    url: postgres://db
  redis:
    url: redis://cache
auth:
  jwt_secret: secret
monitoring:
)";

GatewayConfig read_ok(const std::string& text) {
  auto config = read_gateway_config_yaml(text);
  EXPECT_TRUE(config) << (config ? "" : config.error());
  return config ? *config : GatewayConfig{};
}

std::string read_error(const std::string& text) {
  auto config = read_gateway_config_yaml(text);
  EXPECT_FALSE(config);
  return config ? std::string("<read cleanly>") : config.error();
}

TEST(YamlConfigReaderTest, RequiredSectionsAloneGiveEveryDefault) {
  const auto config = read_ok(kRequired);
  EXPECT_EQ(config.schema_version, "1.0");
  EXPECT_EQ(config.server.host, "0.0.0.0");
  EXPECT_EQ(config.server.port, 8000);
  EXPECT_FALSE(config.server.workers);
  EXPECT_EQ(config.server.max_body_size, 10485760u);
  EXPECT_EQ(config.server.stream_idle_timeout, 300u);
  EXPECT_FALSE(config.server.tls);
  EXPECT_TRUE(config.server.cors.enabled);
  EXPECT_EQ(config.server.cors.allowed_methods, default_cors_methods());
  EXPECT_EQ(config.router.strategy, RoutingStrategy::kRoundRobin);
  EXPECT_EQ(config.router.circuit_breaker.min_requests, 10u);
  EXPECT_EQ(config.storage.database.max_connections, 10u);
  EXPECT_EQ(config.storage.redis.max_connections, 20u);
  EXPECT_EQ(config.storage.files.storage_type, "local");
  EXPECT_FALSE(config.storage.vector_db);
  EXPECT_EQ(config.auth.api_key_header, "Authorization");
  EXPECT_EQ(config.auth.rbac.admin_roles, default_admin_roles());
  EXPECT_TRUE(config.monitoring.metrics.enabled);
  EXPECT_FALSE(config.monitoring.logging);
  EXPECT_FALSE(config.rate_limit.enabled);
  EXPECT_EQ(config.rate_limit.strategy, RateLimitStrategy::kTokenBucket);
  EXPECT_EQ(config.rate_limit.default_rpm, 1000u);
  EXPECT_DOUBLE_EQ(config.cache.similarity_threshold, 0.95);
  ASSERT_TRUE(config.pricing.source);
  EXPECT_TRUE(config.pricing.source->ends_with("config/model_prices_extended.json"));
}

TEST(YamlConfigReaderTest, ValueFormsAndDefaultsTable) {
  struct Case {
    const char* name;
    std::string extra;  // appended after the required sections (keys may override)
    std::function<void(const GatewayConfig&)> check;
  };
  const Case cases[] = {
      {"host plain dotted", "server:\n  host: 127.0.0.1\n",
       [](const GatewayConfig& c) { EXPECT_EQ(c.server.host, "127.0.0.1"); }},
      {"schema version number", "schema_version: 2\n",
       [](const GatewayConfig& c) { EXPECT_EQ(c.schema_version, "2"); }},
      {"hex port", "server:\n  port: 0x1F90\n",
       [](const GatewayConfig& c) { EXPECT_EQ(c.server.port, 8080); }},
      {"algorithm alias", "rate_limit:\n  algorithm: sliding_window\n",
       [](const GatewayConfig& c) {
         EXPECT_EQ(c.rate_limit.strategy, RateLimitStrategy::kSlidingWindow);
       }},
      {"quoted strategy", "rate_limit:\n  strategy: \"fixed_window\"\n",
       [](const GatewayConfig& c) {
         EXPECT_EQ(c.rate_limit.strategy, RateLimitStrategy::kFixedWindow);
       }},
      {"tagged strategy", "rate_limit:\n  strategy: !fixed_window\n",
       [](const GatewayConfig& c) {
         EXPECT_EQ(c.rate_limit.strategy, RateLimitStrategy::kFixedWindow);
       }},
      {"optional u32 null and zero", "rate_limit:\n  requests_per_second: ~\n  burst_size: 0\n",
       [](const GatewayConfig& c) {
         EXPECT_FALSE(c.rate_limit.requests_per_second);
         EXPECT_EQ(c.rate_limit.burst_size, 0u);
       }},
      {"cost_based", "router:\n  strategy: cost_based\n",
       [](const GatewayConfig& c) {
         EXPECT_EQ(c.router.strategy, RoutingStrategy::kPriorityBased);
       }},
      {"pricing null source", "pricing:\n  source: ~\n",
       [](const GatewayConfig& c) { EXPECT_FALSE(c.pricing.source); }},
      {"tls null", "server:\n  tls: ~\n",
       [](const GatewayConfig& c) { EXPECT_FALSE(c.server.tls); }},
      {"cors only disabled", "server:\n  cors:\n    enabled: false\n",
       [](const GatewayConfig& c) {
         EXPECT_FALSE(c.server.cors.enabled);
         EXPECT_EQ(c.server.cors.allowed_headers, default_cors_headers());
       }},
      {"empty methods list", "server:\n  cors:\n    allowed_methods: []\n",
       [](const GatewayConfig& c) { EXPECT_TRUE(c.server.cors.allowed_methods.empty()); }},
      {"file_storage alias",
       "storage:\n  database: {url: u}\n  redis: {url: r}\n  file_storage:\n    storage_type: s3\n",
       [](const GatewayConfig& c) { EXPECT_EQ(c.storage.files.storage_type, "s3"); }},
      {"logging outputs",
       "monitoring:\n  logging:\n    format: text\n    outputs:\n      - type: console\n        "
       "path: ignored\n      - type: file\n        path: \"8080\"\n      - [syslog, local0]\n",
       [](const GatewayConfig& c) {
         ASSERT_TRUE(c.monitoring.logging);
         EXPECT_EQ(c.monitoring.logging->format, LogFormat::kText);
         ASSERT_EQ(c.monitoring.logging->outputs.size(), 3u);
         EXPECT_TRUE(std::holds_alternative<LogOutputConsole>(c.monitoring.logging->outputs[0]));
         EXPECT_EQ(std::get<LogOutputFile>(c.monitoring.logging->outputs[1]).path, "8080");
         EXPECT_EQ(std::get<LogOutputSyslog>(c.monitoring.logging->outputs[2]).facility, "local0");
       }},
      {"provider defaults", "providers:\n  - name: p\n    provider_type: groq\n    api_key: ''\n",
       [](const GatewayConfig& c) {
         ASSERT_EQ(c.providers.size(), 1u);
         const auto& p = c.providers[0];
         EXPECT_EQ(p.api_key, "");
         EXPECT_FLOAT_EQ(p.weight, 1.0f);
         EXPECT_EQ(p.rpm, 1000u);
         EXPECT_DOUBLE_EQ(p.retry.jitter, 0.1);
         EXPECT_EQ(p.health_check.expected_codes, std::vector<std::uint16_t>{200});
         EXPECT_TRUE(p.enabled);
       }},
      {"given nested records use per-key defaults",
       "providers:\n  - name: p\n    provider_type: groq\n    api_key: k\n    weight: 2\n    "
       "retry:\n    health_check:\n      interval: 5\n",
       [](const GatewayConfig& c) {
         const auto& p = c.providers.at(0);
         EXPECT_FLOAT_EQ(p.weight, 2.0f);
         EXPECT_DOUBLE_EQ(p.retry.jitter, 0.0);
         EXPECT_TRUE(p.health_check.expected_codes.empty());
       }},
      {"settings keep JSON values, last key wins",
       "providers:\n  - name: p\n    provider_type: azure\n    api_key: k\n    endpoint: ignored\n "
       "   settings:\n      endpoint: https://x\n      nested: {a: [1, true, ~, \"2\", 1.5]}\n     "
       " endpoint: https://y\n",
       [](const GatewayConfig& c) {
         const auto& s = c.providers.at(0).settings;
         EXPECT_EQ(s.at("endpoint").as_string(), "https://y");
         EXPECT_EQ(boost::json::serialize(s.at("nested")), R"({"a":[1,true,null,"2",1.5E0]})");
       }},
      {"inf weight reads",
       "providers:\n  - {name: p, provider_type: groq, api_key: k, weight: .inf}\n",
       [](const GatewayConfig& c) { EXPECT_TRUE(std::isinf(c.providers.at(0).weight)); }},
      {"aliases are followed",
       "server:\n  host: &h a\n  trusted_proxies: &names [a, b]\n  features: *names\n",
       [](const GatewayConfig& c) {
         EXPECT_EQ(c.server.features, (std::vector<std::string>{"a", "b"}));
       }},
      {"unknown keys ignored", "server:\n  wrokers: 5\nunknown: {deep: [1, 2]}\n",
       [](const GatewayConfig& c) { EXPECT_FALSE(c.server.workers); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Later keys replace the required section of the same name: drop it first.
    std::string text = kRequired;
    const auto top = c.extra.substr(0, c.extra.find(':'));
    if (const auto at = text.find("\n" + top + ":");
        at != std::string::npos || text.starts_with(top + ":")) {
      const auto begin = text.starts_with(top + ":") ? 0 : at + 1;
      auto end = text.find('\n', begin);
      while (end != std::string::npos && end + 1 < text.size() && text[end + 1] == ' ') {
        end = text.find('\n', end + 1);
      }
      text.erase(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
    }
    c.check(read_ok(text + c.extra));
  }
}

TEST(YamlConfigReaderTest, ErrorsCarryTheirMessageAndPlace) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value"},
      {"# only a comment\n", "EOF while parsing a value"},
      {"---\n", "missing field `server`"},
      {"~\n", "invalid type: unit value, expected struct GatewayConfig"},
      {"a: 1\n---\nb: 2\n",
       "deserializing from YAML containing more than one document is not supported"},
      {"providers: []\n", "missing field `server`"},
      {"\nproviders: []\n", "missing field `server` at line 2 column 1"},
      {"server: ~\n",
       "server: invalid type: unit value, expected struct ServerConfig at line 1 column 9"},
      {"server: 5\n",
       "server: invalid type: integer `5`, expected struct ServerConfig at line 1 column 9"},
      {"server:\n  port: 70000\n",
       "server.port: invalid value: integer `70000`, expected u16 at line 2 column 9"},
      {"server:\n  port: \"8080\"\n",
       "server.port: invalid type: string \"8080\", expected u16 at line 2 column 9"},
      {"server:\n  port: -1\n",
       "server.port: invalid value: integer `-1`, expected u16 at line 2 column 9"},
      {"server:\n  timeout: 99999999999999999999999\n",
       "server.timeout: invalid type: integer `99999999999999999999999` as u128, expected u64 at "
       "line 2 column 12"},
      {"server:\n  workers: x\n",
       "server.workers: invalid type: string \"x\", expected usize at line 2 column 12"},
      {"server:\n  dev_mode: yes\n",
       "server.dev_mode: invalid type: string \"yes\", expected a boolean at line 2 column 13"},
      {"server:\n  tls:\n    cert_file: c\n",
       "server.tls: missing field `key_file` at line 3 column 5"},
      {"server:\n  host: a\n  host: b\n", "server: duplicate field `host` at line 2 column 3"},
      {"server:\nserver: 5\n", "duplicate field `server`"},
      {"server:\nrate_limit:\n  strategy: fixed_window\n  algorithm: sliding_window\n",
       "rate_limit: duplicate field `strategy` at line 3 column 3"},
      {"server:\nrate_limit:\n  algorithm: TOKEN_BUCKET\n",
       "rate_limit.algorithm: unknown variant `TOKEN_BUCKET`, expected one of `token_bucket`, "
       "`fixed_window`, `sliding_window` at line 3 column 14"},
      {"server:\nrate_limit:\n  strategy: {a: 1}\n",
       "rate_limit.strategy: invalid type: map, expected a YAML tag starting with '!' at line 3 "
       "column 13"},
      {"server:\nrouter:\n  strategy: Round_Robin\n",
       "router.strategy: unknown variant `Round_Robin`, expected one of `simple_shuffle`, "
       "`least_busy`, `usage_based`, `latency_based`, `cost_based`, `priority_based`, "
       "`rate_limit_aware`, `round_robin` at line 3 column 13"},
      {"server:\nproviders:\n  - name: p\n    api_key: k\n",
       "providers[0]: missing field `provider_type` at line 3 column 5"},
      {"server:\nproviders:\n  -\n", "providers[0]: missing field `name`"},
      {"server:\nproviders:\n  - {name: p, provider_type: t, api_key: k, rpm: 4294967296}\n",
       "providers[0].rpm: invalid value: integer `4294967296`, expected u32"},
      {"server:\nproviders:\n  - {name: p, provider_type: t, api_key: k, weight: \"2\"}\n",
       "providers[0].weight: invalid type: string \"2\", expected f32"},
      {"server:\nproviders:\n  - {name: p, provider_type: t, api_key: k, health_check: "
       "{expected_codes: [70000]}}\n",
       "providers[0].health_check.expected_codes[0]: invalid value: integer `70000`, expected u16"},
      {"server:\nproviders: []\nrouter:\nstorage:\n  database:\n    url: u\n",
       "storage: missing field `redis` at line 5 column 3"},
      {"server:\nproviders: []\nrouter:\nstorage:\n  database: {url: u}\n  redis: {url: r}\n  "
       "files: {}\n  file_storage: {}\n",
       "storage: duplicate field `files`"},
      {"server:\nproviders: []\nrouter:\nstorage:\n  database: {url: u}\n  redis: {url: "
       "r}\nauth:\n",
       "auth: missing field `jwt_secret`"},
      {"server:\nproviders: []\nrouter:\nstorage:\n  database: {url: u}\n  redis: {url: r}\nauth: "
       "{jwt_secret: s}\nmonitoring: ~\n",
       "monitoring: invalid type: unit value, expected struct MonitoringConfig"},
      {"server:\nmonitoring:\n  tracing:\n    jaeger: {}\n",
       "monitoring.tracing.jaeger: missing field `agent_endpoint`"},
      {"server:\nmonitoring:\n  logging:\n    format: xml\n",
       "monitoring.logging.format: unknown variant `xml`, expected one of `text`, `json`, "
       "`structured`"},
      {"server:\nmonitoring:\n  logging:\n    outputs:\n      - path: x\n",
       "monitoring.logging.outputs[0]: missing field `type`"},
      {"server:\nmonitoring:\n  logging:\n    outputs:\n      - {type: file, path: 8080}\n",
       "monitoring.logging.outputs[0].path: invalid type: integer `8080`, expected a string"},
      {"server:\nmonitoring:\n  logging:\n    outputs:\n      - {type: syslog}\n",
       "monitoring.logging.outputs[0]: missing field `facility`"},
      {"server:\nenterprise:\n  sso: {}\n", "enterprise.sso: missing field `provider`"},
      {"server:\n  features: *missing\n", "unknown anchor"},
      {"server:\n  host: [a\n", ""},  // a syntax error with yaml-cpp's own text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = read_error(c.text);
    EXPECT_TRUE(error.starts_with(c.expected)) << error;
  }
}

TEST(YamlConfigReaderTest, NestingAndRepetitionLimits) {
  std::string deep = "server:\n  features: ";
  for (int i = 0; i < 130; ++i)
    deep += "[";
  EXPECT_TRUE(read_error(deep).starts_with("recursion limit exceeded")) << read_error(deep);

  // A billion-laughs document inside an ignored key.
  std::string laughs = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char previous = 'a';
  for (char name = 'b'; name <= 'k'; ++name) {
    laughs += std::string(1, name) + ": &" + name + " [";
    for (int i = 0; i < 10; ++i)
      laughs += std::string(i ? ", *" : "*") + previous;
    laughs += "]\n";
    previous = name;
  }
  laughs += kRequired;
  EXPECT_TRUE(read_error(laughs).find("repetition limit exceeded") != std::string::npos)
      << read_error(laughs);
}

TEST(YamlConfigReaderTest, SubstitutionStaysInsideScalars) {
  const EnvLookup env = fixed_environment(
      {{"PORT", "8080"}, {"HOST", "a\nproviders: [evil]\nb: c"}, {"EMPTY", ""}, {"TLS", "~"}});
  std::vector<std::string> unset;
  const std::string text = kRequired.substr(kRequired.find('\n') + 1) +
                           "server:\n  port: ${PORT}\n  host: \"$HOST\"\n  features: [$UNSET_ONE, "
                           "x${EMPTY}y]\n  tls: ${TLS}\n";
  auto config = read_gateway_config_yaml(text, &env,
                                         [&](std::string_view name) { unset.emplace_back(name); });
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->server.port, 8080);
  EXPECT_EQ(config->server.host, "a\nproviders: [evil]\nb: c");
  EXPECT_TRUE(config->providers.empty());
  EXPECT_EQ(config->server.features, (std::vector<std::string>{"$UNSET_ONE", "xy"}));
  EXPECT_FALSE(config->server.tls);
  EXPECT_EQ(unset, std::vector<std::string>{"UNSET_ONE"});

  // An unset reference stays and then fails where a number is expected.
  auto bad = read_gateway_config_yaml(
      kRequired.substr(kRequired.find('\n') + 1) + "server:\n  port: ${NOPE}\n", &env);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("server.port: invalid type: string \"${NOPE}\""))
      << bad.error();
}

TEST(YamlConfigReaderTest, SubstitutionScanRules) {
  const EnvLookup env = fixed_environment({{"A", "1"}, {"A_B", "2"}, {"B", "3"}});
  EXPECT_EQ(substitute_env_vars("$A_B ${A}_B $$A ${1X} ${A:-d} $ $9 ${B}", env),
            "2 1_B $1 ${1X} ${A:-d} $ $9 3");
}

}  // namespace
}  // namespace zelm::config
