// The provider commands over the real application state: the stores, the
// settings and the workspace and thread tables, and what a restart reads
// back.

#include "desktop/app/provider_wiring.h"

#include <gtest/gtest.h>

#include "desktop/app/app_state_construction.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/providers/provider_commands.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app {
namespace {

TEST(ProviderWiring, CommandsReachTheStateAndARestartReadsThemBack) {
  testing::TempFolder folder;
  const auto data = folder.path() / "data";
  std::string thread_id = "t1";
  {
    auto state = new_app_state({data, std::nullopt, {}});
    ASSERT_TRUE(state) << state.error();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = "/src/w1";
    workspace.imported_threads = {{thread_id, "preview", {}, "/src/w1", {}, {}, 1, 2, {}}};
    (*state)->workspace_entries.lock()->emplace("w1", workspace);
    auto services = provider_command_services(*state);

    app_state::SupplierDefinition supplier;
    supplier.id = "s1";
    supplier.name = "One";
    supplier.base_url = "http://127.0.0.1:1/v1";
    supplier.wire_api = "responses";
    ASSERT_TRUE(providers::update_supplier_store(*services, {{supplier}}));
    app_state::ProviderDefinition provider;
    provider.id = "p1";
    provider.name = "one";
    provider.default_supplier_id = "s1";
    ASSERT_TRUE(providers::update_provider_store(*services, {{provider}, "p1"}));
    app_state::ThreadRoutingEntry route;
    route.workspace_id = "w1";
    route.thread_id = thread_id;
    route.provider_id = "p1";
    route.supplier_id = "s1";
    route.model_id = "m";
    auto routed = providers::update_thread_routing_store(*services, {{route}});
    ASSERT_TRUE(routed) << routed.error();
    ASSERT_TRUE(providers::set_thread_service_tier_preference(*services, "w1", thread_id, "flex"));
    auto pinned = providers::set_workspace_thread_pinned(*services, "w1", thread_id, true);
    ASSERT_TRUE(pinned) << pinned.error();
    EXPECT_FALSE(pinned->connected);
  }
  auto restarted = new_app_state({data, std::nullopt, {}});
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_EQ((*restarted)->provider_definitions.copy().providers.size(), 1u);
  EXPECT_EQ((*restarted)->supplier_definitions.copy().suppliers.size(), 1u);
  auto settings = (*restarted)->settings.current();
  ASSERT_EQ(settings.provider_profiles.size(), 1u);
  EXPECT_EQ(settings.default_profile_id, "p1");
  auto routes = (*restarted)->thread_routes.copy().routes;
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes[0].provider_id, "p1");
  EXPECT_EQ(routes[0].model_id, "m");
  EXPECT_EQ(routes[0].service_tier, "scale");
  auto workspaces = (*restarted)->workspace_entries.copy();
  ASSERT_EQ(workspaces.count("w1"), 1u);
  EXPECT_EQ(workspaces.at("w1").pinned_thread_ids, std::vector<std::string>{thread_id});
}

// A thread started in this run (its row written when the agent took it up,
// not one of the workspace's imported threads) keeps its pin over a restart.
TEST(ProviderWiring, APinOfAThreadStartedInThisRunSurvivesARestart) {
  testing::TempFolder folder;
  const auto data = folder.path() / "data";
  {
    auto state = new_app_state({data, std::nullopt, {}});
    ASSERT_TRUE(state) << state.error();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    workspace.name = "w1";
    workspace.path = "/src/w1";
    (*state)->workspace_entries.lock()->emplace("w1", workspace);
    ASSERT_TRUE(upsert_workspace_and_thread_rows((*state)->app_state_db, workspace, {}, {}));
    ASSERT_TRUE(app_state::record_workspace_thread_opened((*state)->app_state_db, "w1", "fresh",
                                                          "opened", 5));
    auto services = provider_command_services(*state);
    auto pinned = providers::set_workspace_thread_pinned(*services, "w1", "fresh", true);
    ASSERT_TRUE(pinned) << pinned.error();
  }
  auto restarted = new_app_state({data, std::nullopt, {}});
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_EQ((*restarted)->workspace_entries.copy().at("w1").pinned_thread_ids,
            std::vector<std::string>{"fresh"});
}

}  // namespace
}  // namespace zazava::app
