// The provider commands through the command bridge: argument decoding by
// the stored forms' rules, the answers' JSON and the bodies' error texts.

#include "desktop/providers/command_registration.h"

#include <gtest/gtest.h>

#include <fstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/bridge/command_dispatcher.h"
#include "desktop/providers/tests/memory_provider_state.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::providers {
namespace {

using bridge::CommandResult;

class ProviderCommandBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = app_state::open_app_state_db(dir_.path() / "app-state.sqlite");
    ASSERT_TRUE(pool) << pool.error();
    app_state::WorkspaceEntry workspace;
    workspace.id = "w1";
    memory_.workspaces["w1"] = workspace;
    std::shared_ptr<ProviderCommandServices> services = memory_services(memory_, settings_, *pool);
    register_provider_commands(registry_, services, blocking_.get_executor());
  }

  CommandResult call(std::string command, std::string_view args = "{}") {
    std::optional<CommandResult> answer;
    bridge::Invocation invocation{bridge::CallerWindow{"main", "main", "http://127.0.0.1:1", true},
                                  std::move(command), boost::json::parse(args)};
    boost::asio::co_spawn(io_,
                          dispatcher_.handle(std::move(invocation),
                                             bridge::Reply([&](CommandResult result) {
                                               answer = std::move(result);
                                             })),
                          boost::asio::detached);
    io_.restart();
    io_.run();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::unexpected("no answer"));
  }

  zazava::testing::TempDir dir_{"provider-bridge"};
  settings::SettingsState settings_{settings::default_app_settings()};
  MemoryState memory_;
  boost::asio::thread_pool blocking_{2};
  boost::asio::io_context io_;
  bridge::CommandRegistry registry_;
  bridge::CommandDispatcher dispatcher_{registry_, io_.get_executor()};
};

TEST_F(ProviderCommandBridgeTest, StoresRoundTripThroughTheBridge) {
  EXPECT_EQ(boost::json::serialize(*call("get_provider_store")), R"({"providers":[],"activeId":null})");
  EXPECT_EQ(boost::json::serialize(*call("get_thread_routing_store")), R"({"routes":[]})");
  auto suppliers = call("update_supplier_store",
                        R"({"store":{"suppliers":[["s1","One","http://x/v1","responses",false,"",1,2]]}})");
  ASSERT_TRUE(suppliers) << suppliers.error();
  EXPECT_EQ(boost::json::serialize(*suppliers),
            R"({"suppliers":[{"id":"s1","name":"One","baseUrl":"http://x/v1","wireApi":"responses",)"
            R"("requiresDadezeAuth":false,"experimentalBearerToken":"","createdAt":1,"updatedAt":2}]})");
  auto providers = call("update_provider_store",
                        R"({"store":{"providers":[{"id":"p1","name":"one","createdAt":3,)"
                        R"("defaultSupplierId":"s1","serviceTier":"Priority"}],"activeId":"p1"}})");
  ASSERT_TRUE(providers) << providers.error();
  EXPECT_NE(boost::json::serialize(*providers).find(R"("serviceTier":"fast")"), std::string::npos);
  const auto script = dir_.path() / "work.cmd";
  std::ofstream(script) << "set CONFIG_ARGS=-c model=m\n";
  auto imported = call("import_provider_profile",
                       boost::json::serialize(boost::json::object{{"scriptPath", script.string()}}));
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->at("providerProfiles").as_array().size(), 2u);
  auto bundle = call("import_provider_supplier_bundle",
                     R"({"input":[["relay"],["Up","http://u/v1","responses",false]]})");
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(bundle->at("providerStore").at("providers").as_array().size(), 2u);
  EXPECT_TRUE(bundle->at("appSettings").is_object());
  auto info = call("set_workspace_default_profile", R"({"workspaceId":"w1","profileId":" p1 "})");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->at("defaultProfileId").as_string(), "p1");
}

TEST_F(ProviderCommandBridgeTest, ArgumentsAreReadByTheirRecordsRules) {
  auto missing = call("update_provider_store", R"({"store":{"providers":[{"id":"p","name":"n"}]}})");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("missing field `createdAt`"), std::string::npos) << missing.error();
  auto routes = call("update_thread_routing_store", R"({"store":[[],[]]})");
  ASSERT_FALSE(routes);
  EXPECT_NE(routes.error().find("fewer elements in array"), std::string::npos) << routes.error();
  auto thread = call("register_imported_thread",
                     R"({"workspaceId":"w1","thread":["t","p","n","/c","x","m"]})");
  ASSERT_FALSE(thread);
  EXPECT_NE(thread.error().find("struct ImportedThreadEntry with 9 elements"), std::string::npos)
      << thread.error();
  auto negative = call("register_imported_thread",
                       R"({"workspaceId":"w1","thread":{"threadId":"t","preview":"","cwd":"/c",)"
                       R"("createdAt":-1,"updatedAt":2}})");
  ASSERT_FALSE(negative);
  EXPECT_NE(negative.error().find("invalid value"), std::string::npos) << negative.error();
  auto extra = call("register_imported_thread",
                    R"({"workspaceId":"w1","thread":{"threadId":"t","preview":"","cwd":"/c",)"
                    R"("createdAt":1,"updatedAt":2,"statusType":7}})");
  EXPECT_TRUE(extra) << extra.error();
  auto bundle = call("import_provider_supplier_bundle",
                     R"({"input":{"provider":{"name":"p","id":"x"},"supplier":["s","u","responses",false]}})");
  ASSERT_FALSE(bundle);
  EXPECT_NE(bundle.error().find("unknown field `id`"), std::string::npos) << bundle.error();
  auto tier = call("set_thread_service_tier_preference",
                   R"({"workspaceId":"w1","threadId":"t","serviceTier":"turbo"})");
  ASSERT_FALSE(tier);
  EXPECT_EQ(tier.error(), "thread routing service tier 非法: turbo");
}

}  // namespace
}  // namespace zazava::providers
