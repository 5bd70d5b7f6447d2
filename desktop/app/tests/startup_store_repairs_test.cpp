#include "desktop/app/startup_store_repairs.h"

#include <gtest/gtest.h>

namespace zazava::app {
namespace {

TEST(StartupStoreRepairsTest, SettingsModesAndRelay) {
  struct Case {
    std::string terminal_in, terminal_out;
    std::optional<std::string> asr_in;
    std::string asr_out;
  };
  const std::vector<Case> cases = {{" Detached ", "detached", "NORMAL", "normal"},
                                   {"background", "auto", "fast", "contextual"},
                                   {"", "auto", std::nullopt, "contextual"},
                                   {"attached", "attached", " Contextual ", "contextual"}};
  for (const auto& c : cases) {
    settings::AppSettings s = settings::default_app_settings();
    s.terminal_runtime_mode = c.terminal_in;
    s.native_voice_asr_model = c.asr_in;
    s.mobile_gateway_relay_endpoint = "wss://relay.example.com/path";
    s.mobile_gateway_lan_preference_initialized = false;
    s.mobile_gateway_lan_enabled = false;
    auto repaired = repair_startup_settings(s);
    EXPECT_EQ(repaired.terminal_runtime_mode, c.terminal_out);
    EXPECT_EQ(repaired.native_voice_asr_model, c.asr_out);
    EXPECT_EQ(repaired.mobile_gateway_relay_endpoint, settings::kDefaultRelayEndpoint);
    EXPECT_TRUE(repaired.mobile_gateway_lan_enabled);
    EXPECT_TRUE(repaired.mobile_gateway_lan_preference_initialized);
  }
}

TEST(StartupStoreRepairsTest, ProviderStoresCleaned) {
  app_state::ProviderStore providers;
  providers.providers.resize(2);
  providers.providers[0].id = " p1 ";
  providers.providers[0].default_supplier_id = " managed-codex-account-gateway ";
  providers.providers[1].id = "x";
  providers.providers[1].name = "ACCOUNTGATEWAY";
  providers.active_id = "missing";
  app_state::SupplierStore suppliers;
  EXPECT_TRUE(repair_provider_stores(providers, suppliers));
  ASSERT_EQ(providers.providers.size(), 1u);
  EXPECT_EQ(providers.providers[0].id, "p1");
  EXPECT_EQ(providers.providers[0].default_supplier_id, std::nullopt);
  EXPECT_EQ(providers.active_id, std::nullopt);
  providers.active_id = "p1";
  EXPECT_FALSE(repair_provider_stores(providers, suppliers));
  EXPECT_EQ(providers.active_id, "p1");
}

TEST(StartupStoreRepairsTest, SnapshotsFilteredAndKeyed) {
  std::vector<app_state::StatusCardRuntimeSnapshot> list(4);
  list[0].key = "k";
  list[0].plugin_id = "p";
  list[0].scope = "first";
  list[1].key = "k";
  list[1].plugin_id = "p";
  list[1].scope = "second";
  list[1].owner_id = "window";
  list[1].owner_expires_at = 9;
  list[1].pending = true;
  list[2].key = "blank";
  list[2].plugin_id = "  ";
  list[3].key = " ";
  list[3].plugin_id = "p";
  auto snapshots = startup_status_card_snapshots(list);
  ASSERT_EQ(snapshots.size(), 1u);
  const auto& kept = snapshots.at("k");
  EXPECT_EQ(kept.scope, "second");
  EXPECT_EQ(kept.owner_id, std::nullopt);
  EXPECT_EQ(kept.owner_expires_at, std::nullopt);
  EXPECT_FALSE(kept.pending);
}

TEST(StartupStoreRepairsTest, RiskPoliciesNormalised) {
  auto policy = [](std::string type, std::string id, std::string mode, std::uint64_t at) {
    app_state::RiskControlScopePolicy p;
    p.scope_type = std::move(type);
    p.scope_id = std::move(id);
    p.mode = std::move(mode);
    p.updated_at = at;
    return p;
  };
  app_state::RiskControlPolicyStore store;
  store.policies = {
      policy("Workspace", "w1", " ENFORCE ", 5), policy("workspace", "w2", "inherit", 6),
      policy("thread", "t1", "observe", 3),      policy("thread", "t1", "off", 7),
      policy("thread", "t2", "inherit", 0),      policy("thread", "t3", "off", 0),
      policy("thread", "t3", "observe", 2),      policy("global", "g", "off", 1)};
  auto result = normalize_risk_control_policy_store(store, 100);
  ASSERT_EQ(result.policies.size(), 4u);
  EXPECT_EQ(result.policies[0].scope_id, "t2");
  EXPECT_EQ(result.policies[0].updated_at, 100u);
  EXPECT_EQ(result.policies[1].scope_id, "t1");
  EXPECT_EQ(result.policies[1].mode, "off");
  EXPECT_EQ(result.policies[2].scope_type, "workspace");
  EXPECT_EQ(result.policies[2].mode, "enforce");
  EXPECT_EQ(result.policies[3].scope_id, "t3");
  EXPECT_EQ(result.policies[3].mode, "observe");
}

TEST(StartupStoreRepairsTest, MainWindowEntryEnsured) {
  app_state::WindowLayoutStore layout;
  layout.version = 7;
  ensure_main_window_layout(layout, 42);
  EXPECT_EQ(layout.version, 1u);
  ASSERT_EQ(layout.windows.size(), 1u);
  EXPECT_EQ(layout.windows[0].title, "Zazava");
  EXPECT_EQ(layout.windows[0].created_at, 42u);

  layout.windows[0].kind = "detached";
  layout.windows[0].state = "closed";
  layout.windows[0].title = "Mine";
  layout.windows[0].tab_id = "tab";
  ensure_main_window_layout(layout, 50);
  ASSERT_EQ(layout.windows.size(), 1u);
  EXPECT_EQ(layout.windows[0].kind, "main");
  EXPECT_EQ(layout.windows[0].state, "ready");
  EXPECT_EQ(layout.windows[0].title, "Mine");
  EXPECT_EQ(layout.windows[0].tab_id, std::nullopt);
  EXPECT_EQ(layout.windows[0].created_at, 42u);
  EXPECT_EQ(layout.windows[0].updated_at, 50u);
}

TEST(StartupStoreRepairsTest, VantorInstructionsNeedTextWhenEnabled) {
  app_state::ModelInstructionsThreadStore store;
  store.entries = {{"t", true, 1}};
  settings::AppSettings s = settings::default_app_settings();
  s.codex_vantor_instructions = "  ";
  EXPECT_EQ(validate_vantor_instructions_configured(store, s).error(), kVantorInstructionsEmpty);
  s.codex_vantor_instructions = "be brief";
  EXPECT_TRUE(validate_vantor_instructions_configured(store, s));
}

}  // namespace
}  // namespace zazava::app
