#include "desktop/providers/provider_profiles.h"

#include <gtest/gtest.h>

namespace zazava::providers {
namespace {

using Args = std::vector<std::string>;

app_state::ProviderDefinition provider(std::string id, std::string name) {
  app_state::ProviderDefinition p;
  p.id = std::move(id);
  p.name = std::move(name);
  return p;
}

TEST(ProviderProfileFromDefinition, DeclaresProviderFromItsDefaultSupplier) {
  auto p = provider(" p1 ", "One");
  p.model = " gpt-5.4 ";
  p.model_reasoning_effort = "high";
  p.service_tier = "scale";
  p.default_supplier_id = "s1";
  app_state::SupplierDefinition s;
  s.id = "s1";
  s.wire_api = "responses";
  s.base_url = "  ";
  s.experimental_bearer_token = "tok";
  SupplierMap suppliers{{"s1", s}};
  auto profile = provider_profile_from_definition(p, suppliers);
  EXPECT_EQ(profile.id, " p1 ");
  EXPECT_EQ(profile.runtime_model_provider, "p1");
  EXPECT_EQ(profile.description, "Managed by Zazava ProviderStore.");
  EXPECT_EQ(profile.model, "gpt-5.4");
  const Args expected = {"-c", "model_provider=\"p1\"",
                         "-c", "model=\"gpt-5.4\"",
                         "-c", "model_reasoning_effort=\"high\"",
                         "-c", "service_tier=\"flex\"",
                         "-c", "model_auto_compact_token_limit=700000",
                         "-c", "model_providers.p1.name=\"One\"",
                         "-c", "model_providers.p1.wire_api=\"responses\"",
                         "-c", "model_providers.p1.env_key=\"ZAZAVA_PROVIDER_TOKEN_P1\""};
  EXPECT_EQ(profile.config_args, expected);

  p.description = "";
  p.default_supplier_id = "gone";
  auto without = provider_profile_from_definition(p, suppliers);
  EXPECT_EQ(without.description, "");
  EXPECT_EQ(without.config_args.size(), 12u) << "no supplier rows";
}

TEST(SyncSettingsProviderProfiles, RebuildsListAndDefault) {
  settings::AppSettings settings;
  settings::ProviderProfile imported;
  imported.id = "imported";
  settings.provider_profiles = {imported};
  app_state::ProviderStore store;
  store.providers = {provider("b", "beta"), provider("a2", "Alpha"), provider("a1", "alpha")};

  settings.default_profile_id = " managed-codex-account-gateway-provider ";
  sync_settings_provider_profiles(settings, store, {});
  ASSERT_EQ(settings.provider_profiles.size(), 3u);
  EXPECT_EQ(settings.provider_profiles[0].id, "a2");  // equal lower case keeps store order
  EXPECT_EQ(settings.provider_profiles[1].id, "a1");
  EXPECT_EQ(settings.provider_profiles[2].id, "b");
  EXPECT_EQ(settings.default_profile_id, " managed-codex-account-gateway-provider ");

  store.active_id = "b";
  sync_settings_provider_profiles(settings, store, {});
  EXPECT_EQ(settings.default_profile_id, "b");

  store.active_id = "gone";
  settings.default_profile_id = "__default__";
  sync_settings_provider_profiles(settings, store, {});
  EXPECT_EQ(settings.default_profile_id, std::nullopt);
}

TEST(ValidateProfileSelection, Cases) {
  settings::AppSettings settings;
  settings::ProviderProfile profile;
  profile.id = "Work";
  settings.provider_profiles = {profile};
  EXPECT_EQ(validate_profile_selection(settings, "   ").value(), std::nullopt);
  EXPECT_EQ(validate_profile_selection(settings, std::nullopt).value(), std::nullopt);
  EXPECT_EQ(validate_profile_selection(settings, " __default__ ").value(), "__default__");
  EXPECT_EQ(validate_profile_selection(settings, "managed-codex-account-gateway-provider").value(),
            "managed-codex-account-gateway-provider");
  EXPECT_EQ(validate_profile_selection(settings, "Work").value(), "Work");
  EXPECT_EQ(validate_profile_selection(settings, " work ").error(),
            "unknown provider profile: work");
}

TEST(ConfigArgumentReaders, PairsOverlapAndKeysCompareExactly) {
  const Args args = {
      "x",     "model=skip",     "-c", "-c",        "model=first", "-c",        "model=second",
      "-c",    "model_provider", "-c", "model_x=1", "-c",          "model =no", "-c",
      "empty="};
  EXPECT_EQ(find_provider_profile_option(args, "model"), "first");
  EXPECT_EQ(find_provider_profile_option(args, "empty"), "");
  EXPECT_EQ(find_provider_profile_option(args, "model_provider"), std::nullopt);
  EXPECT_EQ(find_provider_profile_option(args, "model_x"), "1");

  const Args providers = {"-c", "model_providers.a.base_url=A", "-c",
                          "model_providers.b.base_url=B"};
  EXPECT_EQ(find_model_provider_config_value(providers, "a", "b", "base_url"), "A");
  EXPECT_EQ(find_model_provider_config_value(providers, "z", "b", "base_url"), "B");
  auto extra = collect_extra_config_args(args, {"model", "empty"});
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[0].key, "model_x");
  EXPECT_EQ(extra[1].key, "model ");
}

}  // namespace
}  // namespace zazava::providers
