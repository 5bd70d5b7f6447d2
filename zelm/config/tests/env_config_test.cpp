#include "zelm/config/env_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace zelm::config {
namespace {

using Vars = std::map<std::string, std::string>;

ValidationContext context_with(Vars vars) {
  ValidationContext context;
  context.env = fixed_environment(std::move(vars));
  context.resolver = [](const std::string&, std::uint16_t) {
    return std::vector<boost::asio::ip::address>{boost::asio::ip::make_address("93.184.216.34")};
  };
  return context;
}

// A complete standalone environment with one provider.
Vars standalone() {
  return {{"VARROW_JWT_SECRET", "0123456789abcdefghijklmnopqrstuvWXYZ"},
          {"VARROW_PROVIDERS", "main"},
          {"VARROW_PROVIDER_MAIN_TYPE", "groq"},
          {"VARROW_PROVIDER_MAIN_API_KEY", "gsk-1"}};
}

TEST(EnvConfigTest, SidecarEnvironmentAlone) {
  auto config = load_config_from_env(context_with({{"ZAZAVA_ADMIN_TOKEN", "tok"},
                                                   {"VARROW_DATABASE_ENABLED", "true"},
                                                   {"VARROW_ENABLE_JWT", "true"}}));
  ASSERT_TRUE(config) << to_string(config.error());
  EXPECT_TRUE(config->providers.empty());
  EXPECT_EQ(config->server.host, "0.0.0.0");
  EXPECT_EQ(config->server.port, 8000);
  EXPECT_FALSE(config->auth.enable_jwt);
  EXPECT_FALSE(config->auth.enable_api_key);
  EXPECT_FALSE(config->storage.database.enabled);
  EXPECT_FALSE(config->storage.redis.enabled);
  EXPECT_FALSE(config->rate_limit.enabled);
  EXPECT_EQ(config->storage.database.url, "postgresql://localhost/varrow");
  EXPECT_EQ(config->storage.redis.url, "redis://localhost:6379");
}

TEST(EnvConfigTest, RateLimitCanBeSwitchedBackOnInSidecarMode) {
  auto config = load_config_from_env(
      context_with({{"ZAZAVA_ADMIN_TOKEN", "tok"}, {"VARROW_RATE_LIMIT_ENABLED", "TRUE"}}));
  ASSERT_TRUE(config);
  EXPECT_TRUE(config->rate_limit.enabled);
}

TEST(EnvConfigTest, EachVariableSetsItsField) {
  struct Case {
    const char* variable;
    const char* value;
    std::function<void(const GatewayConfig&)> check;
  };
  const Case cases[] = {
      {"VARROW_HOST", " 127.0.0.1 ", [](auto& c) { EXPECT_EQ(c.server.host, "127.0.0.1"); }},
      {"VARROW_PORT", "+8080", [](auto& c) { EXPECT_EQ(c.server.port, 8080); }},
      {"VARROW_WORKERS", "4", [](auto& c) { EXPECT_EQ(c.server.workers, 4u); }},
      {"VARROW_TIMEOUT", "60", [](auto& c) { EXPECT_EQ(c.server.timeout, 60u); }},
      {"VARROW_DATABASE_URL", "postgres://h/db",
       [](auto& c) { EXPECT_EQ(c.storage.database.url, "postgres://h/db"); }},
      {"VARROW_DATABASE_MAX_CONNECTIONS", "7",
       [](auto& c) { EXPECT_EQ(c.storage.database.max_connections, 7u); }},
      {"VARROW_DATABASE_CONNECTION_TIMEOUT", "9",
       [](auto& c) { EXPECT_EQ(c.storage.database.connection_timeout, 9u); }},
      {"VARROW_DATABASE_SSL", "yes", [](auto& c) { EXPECT_TRUE(c.storage.database.ssl); }},
      {"VARROW_DATABASE_ENABLED", "on", [](auto& c) { EXPECT_TRUE(c.storage.database.enabled); }},
      {"VARROW_REDIS_URL", "rediss://r",
       [](auto& c) { EXPECT_EQ(c.storage.redis.url, "rediss://r"); }},
      {"VARROW_REDIS_ENABLED", "1", [](auto& c) { EXPECT_TRUE(c.storage.redis.enabled); }},
      {"VARROW_REDIS_MAX_CONNECTIONS", "3",
       [](auto& c) { EXPECT_EQ(c.storage.redis.max_connections, 3u); }},
      {"VARROW_REDIS_CONNECTION_TIMEOUT", "8",
       [](auto& c) { EXPECT_EQ(c.storage.redis.connection_timeout, 8u); }},
      {"VARROW_REDIS_CLUSTER", "Yes", [](auto& c) { EXPECT_TRUE(c.storage.redis.cluster); }},
      {"VARROW_ENABLE_API_KEY", "off", [](auto& c) { EXPECT_FALSE(c.auth.enable_api_key); }},
      {"VARROW_JWT_EXPIRATION", "3600", [](auto& c) { EXPECT_EQ(c.auth.jwt_expiration, 3600u); }},
      {"VARROW_API_KEY_HEADER", "x-key",
       [](auto& c) { EXPECT_EQ(c.auth.api_key_header, "x-key"); }},
      {"VARROW_PRICING_SOURCE", "/tmp/p.json",
       [](auto& c) { EXPECT_EQ(c.pricing.source, "/tmp/p.json"); }},
      {"VARROW_CACHE_ENABLED", "true", [](auto& c) { EXPECT_TRUE(c.cache.enabled); }},
      {"VARROW_RATE_LIMIT_ENABLED", "true", [](auto& c) { EXPECT_TRUE(c.rate_limit.enabled); }},
      {"VARROW_ENTERPRISE_ENABLED", "true", [](auto& c) { EXPECT_TRUE(c.enterprise.enabled); }},
      {"VARROW_PORT", "   ", [](auto& c) { EXPECT_EQ(c.server.port, 8000); }},
      {"VARROW_PROVIDER_MAIN_BASE_URL", "https://api.example.com/v1",
       [](auto& c) { EXPECT_EQ(c.providers.at(0).base_url, "https://api.example.com/v1"); }},
      {"VARROW_PROVIDER_MAIN_WEIGHT", "2.5",
       [](auto& c) { EXPECT_FLOAT_EQ(c.providers.at(0).weight, 2.5f); }},
      {"VARROW_PROVIDER_MAIN_RPM", "10", [](auto& c) { EXPECT_EQ(c.providers.at(0).rpm, 10u); }},
      {"VARROW_PROVIDER_MAIN_ENABLED", "off",
       [](auto& c) { EXPECT_FALSE(c.providers.at(0).enabled); }},
      {"VARROW_PROVIDER_MAIN_MODELS", " a, b ,",
       [](auto& c) {
         EXPECT_EQ(c.providers.at(0).models, (std::vector<std::string>{"a", "b"}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    Vars vars = standalone();
    vars[c.variable] = c.value;
    auto config = load_config_from_env(context_with(vars));
    ASSERT_TRUE(config) << to_string(config.error());
    c.check(*config);
  }
}

TEST(EnvConfigTest, InvalidValuesCarryTheirMessages) {
  struct Case {
    Vars changes;
    const char* expected;
  };
  const Case cases[] = {
      {{{"VARROW_PORT", "8080x"}}, "Invalid value for VARROW_PORT: invalid digit found in string"},
      {{{"VARROW_PORT", "70000"}},
       "Invalid value for VARROW_PORT: number too large to fit in target type"},
      {{{"VARROW_PORT", "+"}}, "Invalid value for VARROW_PORT: invalid digit found in string"},
      {{{"VARROW_TIMEOUT", "-5"}},
       "Invalid value for VARROW_TIMEOUT: invalid digit found in string"},
      {{{"VARROW_ENABLE_JWT", "enabled"}}, "Invalid boolean value for VARROW_ENABLE_JWT: enabled"},
      {{{"VARROW_PORT", "0"}}, "Gateway config error: Server port must be between 1 and 65535"},
      {{{"VARROW_WORKERS", "0"}}, "Gateway config error: Worker count must be greater than 0"},
      {{{"VARROW_JWT_SECRET", " "}},
       "VARROW_JWT_SECRET is required when VARROW_ENABLE_JWT is enabled"},
      {{{"VARROW_PROVIDERS", ""}}, "VARROW_PROVIDERS must be set with at least one provider name"},
      {{{"VARROW_PROVIDERS", " , ,"}}, "VARROW_PROVIDERS must contain at least one provider name"},
      {{{"VARROW_PROVIDERS", "main,other"}},
       "Missing required env var: VARROW_PROVIDER_OTHER_TYPE"},
      {{{"VARROW_PROVIDER_MAIN_API_KEY", ""}},
       "Missing required env var: VARROW_PROVIDER_MAIN_API_KEY"},
      {{{"VARROW_PROVIDER_MAIN_WEIGHT", "heavy"}},
       "Invalid value for VARROW_PROVIDER_MAIN_WEIGHT: invalid float literal"},
      {{{"VARROW_PROVIDERS", "main, main"}}, "Gateway config error: Duplicate provider name: main"},
  };
  for (const auto& c : cases) {
    Vars vars = standalone();
    for (const auto& [key, value] : c.changes)
      vars[key] = value;
    auto config = load_config_from_env(context_with(vars));
    ASSERT_FALSE(config) << c.expected;
    EXPECT_EQ(to_string(config.error()), std::string("Configuration error: ") + c.expected);
  }
}

TEST(EnvConfigTest, ProviderVariableNamesAndKeylessKinds) {
  EXPECT_EQ(provider_env_var_name("my.provider", "TYPE"), "VARROW_PROVIDER_MY_PROVIDER_TYPE");
  EXPECT_EQ(provider_env_var_name("My-Provider", "TYPE"), "VARROW_PROVIDER_MY_PROVIDER_TYPE");
  auto providers = load_providers_from_env(
      fixed_environment({{"VARROW_PROVIDERS", "local"}, {"VARROW_PROVIDER_LOCAL_TYPE", "vllm"}}));
  ASSERT_TRUE(providers);
  EXPECT_EQ(providers->at(0).api_key, "");
  EXPECT_DOUBLE_EQ(providers->at(0).retry.jitter, 0.1);
  EXPECT_EQ(providers->at(0).health_check.expected_codes, std::vector<std::uint16_t>{200});
  // Sidecar mode without a list: no providers; with only separators: an error.
  EXPECT_TRUE(load_providers_from_env(fixed_environment({{"ZAZAVA_ADMIN_TOKEN", "t"}}))->empty());
  EXPECT_FALSE(load_providers_from_env(
      fixed_environment({{"ZAZAVA_ADMIN_TOKEN", "t"}, {"VARROW_PROVIDERS", ","}})));
}

TEST(EnvConfigTest, SidecarSwitchNeedsANonBlankToken) {
  EXPECT_TRUE(is_sidecar_mode(fixed_environment({{"ZAZAVA_ADMIN_TOKEN", "x"}})));
  EXPECT_FALSE(is_sidecar_mode(fixed_environment({{"ZAZAVA_ADMIN_TOKEN", " \t\u3000"}})));
  EXPECT_FALSE(is_sidecar_mode(fixed_environment({{"ZAZAVA_ADMIN_TOKEN", "\xff"}})));
  EXPECT_FALSE(is_sidecar_mode(fixed_environment({})));
}

}  // namespace
}  // namespace zelm::config
