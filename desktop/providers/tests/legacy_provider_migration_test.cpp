#include "desktop/providers/legacy_provider_migration.h"

#include <gtest/gtest.h>

#include "common/util/clock.h"

namespace zazava::providers {
namespace {

using app_state::ProviderExtraArg;
using settings::ProviderProfile;

ProviderProfile profile(std::string id, std::string label, std::vector<std::string> args = {}) {
  ProviderProfile out;
  out.id = std::move(id);
  out.label = std::move(label);
  out.config_args = std::move(args);
  return out;
}

LaunchProfileProvider converted(const ProviderProfile& p) {
  auto result = provider_from_launch_profile(p);
  EXPECT_TRUE(result) << p.id;
  return result ? *result : LaunchProfileProvider{};
}

TEST(LaunchProfileProvider, ProviderKeyFromTheProfileOrItsLabel) {
  struct Case {
    std::optional<std::string> runtime;
    std::optional<std::string> linked;
    std::string label;
    std::string name;  // the linked key: the name of both records
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "My DeepSeek (beta)", "my-deepseek-beta"},
      {std::nullopt, std::nullopt, "深度求索", "provider"},
      {std::nullopt, std::nullopt, "(!?)", "provider"},
      {"  ", std::nullopt, "Label", "label"},
      {" alpha ", std::nullopt, "Label", " alpha "},
      {"alpha", "beta", "Label", "beta"},
      {std::nullopt, "beta", "Label", "beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ProviderProfile p = profile("the-id", c.label);
    p.runtime_model_provider = c.runtime;
    p.linked_model_provider = c.linked;
    const auto result = converted(p);
    EXPECT_EQ(result.provider.name, c.name);
    EXPECT_EQ(result.supplier.name, c.name);
    EXPECT_EQ(result.provider.id, "the-id");
    EXPECT_EQ(result.supplier.id, "the-id");
    EXPECT_EQ(result.provider.default_supplier_id, "the-id");
  }
  EXPECT_FALSE(provider_from_launch_profile(profile("__default__", "Default Codex")));
}

TEST(LaunchProfileProvider, ProviderScopedOverridesTryTheProviderKeyThenTheLinkedKey) {
  ProviderProfile p = profile("p1", "Label",
                              {"-c", "model_providers.beta.base_url=https://beta.example/v1",  //
                               "-c", "model_providers.alpha.base_url=https://alpha.example/v1",
                               "-c", "model_providers.beta.wire_api=chat", "-c",
                               "model_providers.alpha.requires_dadeze_auth=True", "-c",
                               "model_providers.beta.experimental_bearer_token=sk-beta", "-c",
                               "model_providers.alpha.name=Alpha", "-c",
                               "model_providers.gamma.base_url=https://gamma.example", "-c",
                               "model_providers.beta.env_key=BETA_KEY"});
  p.runtime_model_provider = "alpha";
  p.linked_model_provider = "beta";
  const auto result = converted(p);
  EXPECT_EQ(result.supplier.base_url, "https://alpha.example/v1");
  EXPECT_EQ(result.supplier.wire_api, "chat");
  EXPECT_FALSE(result.supplier.requires_dadeze_auth);  // "True" is not "true"
  EXPECT_EQ(result.supplier.experimental_bearer_token, "sk-beta");
  EXPECT_EQ(
      result.provider.extra_args,
      (std::vector<ProviderExtraArg>{{"model_providers.gamma.base_url", "https://gamma.example"},
                                     {"model_providers.beta.env_key", "BETA_KEY"}}));

  // Nothing given: the supplier's defaults.
  const auto bare = converted(profile("p2", "Bare"));
  EXPECT_EQ(bare.supplier.base_url, "");
  EXPECT_EQ(bare.supplier.wire_api, "responses");
  EXPECT_TRUE(bare.supplier.requires_dadeze_auth);
  EXPECT_EQ(bare.supplier.experimental_bearer_token, "");
  EXPECT_EQ(bare.provider.model, std::nullopt);
  EXPECT_FALSE(bare.provider.disable_response_storage);
}

TEST(LaunchProfileProvider, ModelContextWindowIsASignedDecimalOrNothing) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"200000", 200000},
      {"-1", -1},
      {"+5", 5},
      {"200k", std::nullopt},
      {" 1", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"+-1", std::nullopt},
      {"1.5", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
  };
  for (const auto& [value, window] : cases) {
    SCOPED_TRACE(value);
    const auto result = converted(profile("p", "P", {"-c", "model_context_window=" + value}));
    EXPECT_EQ(result.provider.model_context_window, window);
  }
}

TEST(LaunchProfileProvider, PlainFieldsPreferTheProfileAndTheFirstOverride) {
  ProviderProfile p =
      profile("p", "P",
              {"-c", "model=first", "-c", "model=second",                      //
               "-c", "model_reasoning_effort=low", "-c", "service_tier=flex",  //
               "-c", "preferred_auth_method=apikey",                           //
               "-c", "disable_response_storage=true",                          //
               "-c", "features.x=1", "-c", "features.x=2", "-c", "model_provider=p"});
  p.description = "described";
  p.launcher_name = "launcher";
  p.source_path = "/scripts/p.cmd";
  auto result = converted(p);
  EXPECT_EQ(result.provider.model, "first");
  EXPECT_EQ(result.provider.model_reasoning_effort, "low");
  EXPECT_EQ(result.provider.service_tier, "flex");
  EXPECT_EQ(result.provider.preferred_auth_method, "apikey");
  EXPECT_TRUE(result.provider.disable_response_storage);
  EXPECT_EQ(result.provider.description, "described");
  EXPECT_EQ(result.provider.launcher_name, "launcher");
  EXPECT_EQ(result.provider.extra_args,
            (std::vector<ProviderExtraArg>{{"features.x", "1"}, {"features.x", "2"}}));

  // The profile's own values win, even an empty model.
  p.model = "";
  p.reasoning_effort = "high";
  result = converted(p);
  EXPECT_EQ(result.provider.model, "");
  EXPECT_EQ(result.provider.model_reasoning_effort, "high");
}

TEST(LaunchProfileProviders, SortedByNameWithTheDefaultProfileActive) {
  settings::AppSettings settings;
  settings.provider_profiles = {profile("__default__", "Default Codex"), profile("pb", "B"),
                                profile("pa1", "a"), profile("pa2", "A")};
  const std::uint64_t before = now_ms();
  struct Case {
    std::optional<std::string> default_profile;
    std::optional<std::string> active;
  };
  for (const auto& c : std::vector<Case>{{"pb", "pb"},
                                         {"__default__", std::nullopt},
                                         {"gone", std::nullopt},
                                         {std::nullopt, std::nullopt}}) {
    settings.default_profile_id = c.default_profile;
    auto stores = import_launch_profile_providers(settings);
    ASSERT_TRUE(stores);
    std::vector<std::string> provider_ids, supplier_ids;
    for (const auto& provider : stores->providers.providers) {
      provider_ids.push_back(provider.id);
      EXPECT_GE(provider.created_at, before);
    }
    for (const auto& supplier : stores->suppliers.suppliers)
      supplier_ids.push_back(supplier.id);
    EXPECT_EQ(provider_ids, (std::vector<std::string>{"pa1", "pa2", "pb"}));
    EXPECT_EQ(supplier_ids, provider_ids);
    EXPECT_EQ(stores->providers.active_id, c.active);
  }

  settings.provider_profiles = {profile("__default__", "Default Codex")};
  EXPECT_FALSE(import_launch_profile_providers(settings));
  settings.provider_profiles.clear();
  EXPECT_FALSE(import_launch_profile_providers(settings));
}

TEST(ProviderStorePayloadSplit, OneProviderAndOneSupplierPerEntry) {
  ProviderStorePayload payload;
  payload.active_id = " b ";
  payload.providers = {
      {"b", "Bee", "elsewhere", "https://b.example", "   ", true, "sk-b", 0},
      {"a", "Ay", std::nullopt, "", "chat", false, "", 7},
  };
  const std::uint64_t before = now_ms();
  const auto stores = split_provider_store_payload(payload);
  EXPECT_EQ(stores.providers.active_id, " b ");
  ASSERT_EQ(stores.providers.providers.size(), 2u);
  ASSERT_EQ(stores.suppliers.suppliers.size(), 2u);

  const auto& b = stores.providers.providers[0];
  EXPECT_EQ(b.id, "b");
  EXPECT_EQ(b.name, "Bee");
  EXPECT_EQ(b.default_supplier_id, "b");  // the entry's own defaultSupplierId is not used
  EXPECT_GE(b.created_at, before);
  const auto& b_supplier = stores.suppliers.suppliers[0];
  EXPECT_EQ(b_supplier.base_url, "https://b.example");
  EXPECT_EQ(b_supplier.wire_api, "responses");
  EXPECT_TRUE(b_supplier.requires_dadeze_auth);
  EXPECT_EQ(b_supplier.experimental_bearer_token, "sk-b");
  EXPECT_EQ(b_supplier.created_at, b.created_at);
  EXPECT_GE(b_supplier.updated_at, before);

  EXPECT_EQ(stores.providers.providers[1].created_at, 7u);
  EXPECT_EQ(stores.suppliers.suppliers[1].created_at, 7u);
  EXPECT_EQ(stores.suppliers.suppliers[1].wire_api, "chat");
}

TEST(ProviderStorePayloadSplit, EndpointDataIsAnyNonBlankEndpointFieldOrTheAuthFlag) {
  const ProviderPayloadDefinition bare{"p", "P", "supplier", " ", "\t", false, "", 0};
  EXPECT_FALSE(provider_payloads_have_supplier_fields({}));
  EXPECT_FALSE(provider_payloads_have_supplier_fields({bare}));
  for (auto field : {&ProviderPayloadDefinition::base_url, &ProviderPayloadDefinition::wire_api,
                     &ProviderPayloadDefinition::experimental_bearer_token}) {
    ProviderPayloadDefinition with = bare;
    with.*field = "x";
    EXPECT_TRUE(provider_payloads_have_supplier_fields({bare, with}));
  }
  ProviderPayloadDefinition auth = bare;
  auth.requires_dadeze_auth = true;
  EXPECT_TRUE(provider_payloads_have_supplier_fields({auth}));
}

}  // namespace
}  // namespace zazava::providers
