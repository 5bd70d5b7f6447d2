// Launch configuration overrides: TOML values on the command line, the
// provider's model defaults, the token through the environment.

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"

namespace zazava::agent {
namespace {

// What the agent makes of one "-c" item: it parses the value as TOML.
toml::table parse_item(const std::string& item) {
  auto eq = item.find('=');
  return toml::parse("v = " + item.substr(eq + 1));
}

TEST(ConfigArgs, StringValuesAreQuotedSoTheAgentReadsThemBackUnchanged) {
  for (std::string text : {"gpt-5", "del\x7f", "true", "42", "a \"quoted\" word", "back\\slash",
                           "line\nbreak", "x = 1 # not a comment", "", "[1, 2]"}) {
    ConfigArgs args;
    push_config_string(args, "model", text);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "-c");
    auto table = parse_item(args[1]);
    ASSERT_TRUE(table["v"].is_string()) << args[1];
    EXPECT_EQ(table["v"].value<std::string>(), text);
    EXPECT_EQ(config_arg_value(args, "model"), text);
  }
}

TEST(ConfigArgs, FreeFormValuesKeepTheirTomlTypeOrBecomeStrings) {
  struct Case {
    std::string text, written;
  };
  for (const auto& c : std::vector<Case>{{"true", "true"},
                                         {"42", "42"},
                                         {"\"quoted\"", "\"quoted\""},
                                         {"[1, 2]", "[1, 2]"},
                                         {"plain words", "\"plain words\""},
                                         {"on-request", "\"on-request\""}}) {
    EXPECT_EQ(toml_value_from_text(c.text), c.written) << c.text;
  }
}

TEST(ConfigArgs, SetReplacesTheFirstPairOfTheKeyOrAppends) {
  ConfigArgs args = {"-c", "features.goals=false", "--other", "-c", "model=\"a\""};
  set_config_arg(args, "features.goals", "true");
  set_config_arg(args, "model_provider", "\"p\"");
  EXPECT_EQ(args, (ConfigArgs{"-c", "features.goals=true", "--other", "-c", "model=\"a\"", "-c",
                              "model_provider=\"p\""}));
  EXPECT_EQ(config_arg_value(args, "model"), "a");
  EXPECT_EQ(config_arg_value(args, "features.goals"), "true");
  EXPECT_EQ(config_arg_value(args, "missing"), std::nullopt);
}

app_state::SupplierDefinition supplier(std::string token) {
  app_state::SupplierDefinition s;
  s.id = "sup";
  s.base_url = "http://127.0.0.1:9/v1";
  s.wire_api = "responses";
  s.experimental_bearer_token = std::move(token);
  return s;
}

TEST(ProviderConfigOverrides, TheBearerTokenTravelsInTheEnvironmentNotOnTheCommandLine) {
  app_state::ProviderDefinition provider;
  provider.id = " acme ";
  provider.name = "Acme";
  auto launch =
      apply_runtime_config_overrides(provider, supplier("s3cret"), "managed::acme::sup", "Acme");
  const auto& profile = launch.profile;
  for (const auto& item : profile.config_args)
    EXPECT_EQ(item.find("s3cret"), std::string::npos) << item;
  EXPECT_EQ(config_arg_value(profile.config_args, "model_providers.acme.env_key"),
            "ZAZAVA_PROVIDER_TOKEN_ACME");
  EXPECT_EQ(launch.env.at("ZAZAVA_PROVIDER_TOKEN_ACME"), "s3cret");
  EXPECT_EQ(config_arg_value(profile.config_args, "model_provider"), "acme");
  EXPECT_EQ(profile.runtime_model_provider, "acme");

  auto without = apply_runtime_config_overrides(provider, supplier(""), "id", "Acme");
  EXPECT_TRUE(without.env.empty());
  EXPECT_EQ(config_arg_value(without.profile.config_args, "model_providers.acme.env_key"),
            std::nullopt);
}

TEST(ProviderConfigOverrides, ModelDefaultsFollowTheProvider) {
  struct Case {
    std::optional<std::int64_t> window;
    std::optional<std::string> model;
    std::optional<std::string> limit;
  };
  for (const auto& c : std::vector<Case>{{400000, "dadeze.gpt-5.6-sol", "190400"},
                                         {200000, "dadeze.gpt-5.6-sol", "140000"},
                                         {1, "unknown", "1"},
                                         {-5, "unknown", std::nullopt},
                                         {std::nullopt, "unknown", std::nullopt},
                                         {INT64_MAX, "unknown", "92233720368547758"}}) {
    app_state::ProviderDefinition provider;
    provider.id = "p";
    provider.model = c.model;
    provider.model_context_window = c.window;
    ConfigArgs args;
    provider_model_config_overrides(args, provider);
    EXPECT_EQ(config_arg_value(args, "model_auto_compact_token_limit"), c.limit);
  }
  app_state::ProviderDefinition provider;
  provider.id = "p";
  provider.model = "  m1  ";
  provider.service_tier = "fast";
  provider.disable_response_storage = true;
  provider.extra_args = {{" model ", " m2 "}, {"k", " "}, {"approval_policy", "never"}};
  auto profile = apply_runtime_config_overrides(provider, supplier(""), "id", "P").profile;
  EXPECT_EQ(profile.model, "m1");
  EXPECT_EQ(config_arg_value(profile.config_args, "model"), "m1");
  EXPECT_EQ(config_arg_value(profile.config_args, "service_tier"), "priority");
  EXPECT_EQ(config_arg_value(profile.config_args, "disable_response_storage"), "true");
  EXPECT_EQ(config_arg_value(profile.config_args, "approval_policy"), "never");
  EXPECT_EQ(config_arg_value(profile.config_args, "k"), std::nullopt);
  // The extra "model" comes after the provider's own and does not replace it.
  int models = 0;
  for (const auto& item : profile.config_args)
    models += item.starts_with("model=");
  EXPECT_EQ(models, 2);
}

TEST(ProviderConfigOverrides, ManagedGatewayRoute) {
  auto s = supplier("tok");
  s.id = "managed-codex-account-gateway";
  auto runtime = build_managed_gateway_runtime(s);
  EXPECT_EQ(runtime.route_key,
            "managed::managed-codex-account-gateway-provider::managed-codex-account-gateway");
  EXPECT_EQ(runtime.profile.label, "AccountGateway");
  EXPECT_EQ(runtime.profile.description, "Managed by Zazava Account Gateway.");
  EXPECT_EQ(config_arg_value(runtime.profile.config_args,
                             "model_providers.managed-codex-account-gateway-provider.name"),
            "DadeZE");
  EXPECT_EQ(runtime.provider_id, "managed-codex-account-gateway-provider");
}

}  // namespace
}  // namespace zazava::agent
