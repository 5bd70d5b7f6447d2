#include "zelm/config/validation/config_validation.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelm::config {
namespace {

ValidationContext standalone_context() {
  ValidationContext context;
  context.env = fixed_environment({});
  context.resolver = [](const std::string&, std::uint16_t) {
    return std::vector<boost::asio::ip::address>{boost::asio::ip::make_address("93.184.216.34")};
  };
  return context;
}

GatewayConfig valid_config() {
  GatewayConfig config;
  config.auth.jwt_secret = "0123456789abcdefghijklmnopqrstuvWXYZ";
  ProviderConfig provider;
  provider.name = "main";
  provider.provider_type = "groq";
  provider.api_key = "k";
  config.providers.push_back(provider);
  return config;
}

TEST(ConfigValidationTest, RulesInOrderWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(GatewayConfig&)> change;
    const char* expected;  // nullptr: passes
  };
  const Case cases[] = {
      {"valid", [](auto&) {}, nullptr},
      {"schema blank", [](auto& c) { c.schema_version = "1.0 "; },
       "Unsupported schema version '1.0 '. Supported versions: 1.0"},
      {"port 80", [](auto& c) { c.server.port = 80; },
       "Server port should be >= 1024 for non-root users"},
      {"port 1024", [](auto& c) { c.server.port = 1024; }, nullptr},
      {"body 100MB", [](auto& c) { c.server.max_body_size = 104857600; }, nullptr},
      {"body over", [](auto& c) { c.server.max_body_size = 104857601; },
       "Max body size should not exceed 100MB"},
      {"cors star creds",
       [](auto& c) {
         c.server.cors.allowed_origins = {"*"};
         c.server.cors.allow_credentials = true;
       },
       "CORS cannot allow all origins (*) when credentials are enabled for security reasons"},
      {"cors star", [](auto& c) { c.server.cors.allowed_origins = {"*"}; }, nullptr},
      {"no providers", [](auto& c) { c.providers.clear(); },
       "At least one provider must be configured"},
      {"duplicate first",
       [](auto& c) {
         auto second = c.providers[0];
         second.weight = 0;
         c.providers.push_back(second);
       },
       "Duplicate provider name: main"},
      {"trimmed type", [](auto& c) { c.providers[0].provider_type = "  DadeZE  "; }, nullptr},
      {"pydantic", [](auto& c) { c.providers[0].provider_type = "pydantic"; },
       "Provider main type 'pydantic' is not supported by current runtime factory/catalog"},
      {"keyless kind",
       [](auto& c) {
         c.providers[0].provider_type = "vllm";
         c.providers[0].api_key = "";
       },
       nullptr},
      {"key needed", [](auto& c) { c.providers[0].api_key = ""; },
       "Provider main API key cannot be empty"},
      {"weight 100", [](auto& c) { c.providers[0].weight = 100; }, nullptr},
      {"weight 100.5", [](auto& c) { c.providers[0].weight = 100.5f; },
       "Provider main weight should not exceed 100"},
      {"weight 0", [](auto& c) { c.providers[0].weight = 0; },
       "Provider main weight must be greater than 0"},
      {"base url private", [](auto& c) { c.providers[0].base_url = "http://10.0.0.1"; },
       "Provider main base URL URL host '10.0.0.1' is a private/internal IP address (SSRF "
       "protection)"},
      {"retry", [](auto& c) { c.providers[0].retry.jitter = 1.5; },
       "Retry jitter must be between 0.0 and 1.0"},
      {"health codes", [](auto& c) { c.providers[0].health_check.expected_codes.clear(); },
       "Health check expected codes cannot be empty"},
      {"min requests", [](auto& c) { c.router.circuit_breaker.min_requests = 5; },
       "router.circuit_breaker.min_requests is not supported by runtime router yet"},
      {"storage type", [](auto& c) { c.storage.files.storage_type = "S3"; },
       "Unsupported file storage type: S3"},
      {"jwt lower", [](auto& c) { c.auth.jwt_secret = std::string(40, 'a'); },
       "JWT secret should contain mixed case letters, numbers, and special characters"},
      {"jwt 299 disabled",
       [](auto& c) {
         c.auth.enable_jwt = false;
         c.auth.jwt_expiration = 299;
       },
       "JWT expiration should be at least 5 minutes (300 seconds)"},
      {"jwt 2592000", [](auto& c) { c.auth.jwt_expiration = 2592000; }, nullptr},
      {"metrics path", [](auto& c) { c.monitoring.metrics.path = "metrics"; },
       "Metrics path must start with '/'"},
      {"cache threshold",
       [](auto& c) {
         c.cache.enabled = true;
         c.cache.semantic_cache = true;
         c.cache.similarity_threshold = 1.0;
       },
       nullptr},
      {"rpm",
       [](auto& c) {
         c.rate_limit.enabled = true;
         c.rate_limit.default_rpm = 0;
       },
       "Default RPM must be greater than 0"},
      {"sso",
       [](auto& c) {
         c.enterprise.enabled = true;
         c.enterprise.sso = SsoConfig{"SAML", "a", "b", "c", {}};
       },
       R"(Unsupported SSO provider: SAML. Supported providers: ["saml", "oidc", "oauth2"])"},
      {"pricing blank", [](auto& c) { c.pricing.source = "  "; },
       "Pricing source cannot be empty when provided"},
  };
  for (const auto& c : cases) {
    GatewayConfig config = valid_config();
    c.change(config);
    auto result = validate_gateway_config(config, standalone_context());
    if (c.expected == nullptr) {
      EXPECT_TRUE(result) << c.name << ": " << (result ? "" : to_string(result.error()));
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(to_string(result.error()),
                std::string("Configuration error: Gateway config error: ") + c.expected)
          << c.name;
    }
  }
}

TEST(ConfigValidationTest, EmptyProviderListPassesInSidecarMode) {
  GatewayConfig config = valid_config();
  config.providers.clear();
  ValidationContext context = standalone_context();
  context.env = fixed_environment({{"ZAZAVA_ADMIN_TOKEN", "t"}});
  EXPECT_TRUE(validate_gateway_config(config, context));
}

}  // namespace
}  // namespace zelm::config
