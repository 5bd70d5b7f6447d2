// The set-up commands through the command bridge: argument decoding, the
// answers' JSON and the bodies' error texts as a page receives them.

#include "desktop/codex_setup/codex_setup_commands.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/bridge/command_dispatcher.h"
#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"
#include "tests/fakes/fake_release_feed.h"

namespace zazava::codex_setup {
namespace {

namespace fs = std::filesystem;
using bridge::CommandResult;

class CodexSetupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pool = app_state::open_app_state_db(dir_.path() / app_state::kAppStateFileName);
    ASSERT_TRUE(pool) << pool.error();
    db_.emplace(std::move(*pool));
    env_ = testing::environment({{"PATH", ""}, {"CODEX_HOME", (dir_.path() / "home").string()}});
    setup_.emplace(
        CodexSetupConfig{{feed_.base_url(), feed_.base_url()}}, blocking_.get_executor(),
        [] { return std::optional<std::string>(); }, nullptr, [this] { return env_; });
    register_codex_setup_commands(registry_, {*setup_, mcp_, *db_, blocking_.get_executor(),
                                              std::nullopt, [this] { return env_; }});
  }

  CommandResult call(std::string command, std::string_view args = "{}") {
    std::optional<CommandResult> answer;
    bridge::Invocation invocation{bridge::CallerWindow{"main", "main", "http://127.0.0.1:1", true},
                                  std::move(command), boost::json::parse(args)};
    boost::asio::co_spawn(
        io_, dispatcher_.handle(std::move(invocation), bridge::Reply([&](CommandResult result) {
                                  answer = std::move(result);
                                })),
        boost::asio::detached);
    io_.restart();
    io_.run();
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(std::unexpected("no answer"));
  }

  zazava::testing::TempDir dir_;
  zazava::testing::FakeReleaseFeed feed_;
  std::optional<app_state::AppStatePool> db_;
  CodexEnvironment env_;
  boost::asio::thread_pool blocking_{2};
  std::optional<CodexSetup> setup_;
  McpServerStoreState mcp_;
  boost::asio::io_context io_;
  bridge::CommandRegistry registry_;
  bridge::CommandDispatcher dispatcher_{registry_, io_.get_executor()};
};

TEST_F(CodexSetupCommandsTest, McpServerStoreCommands) {
  EXPECT_EQ(boost::json::serialize(*call("get_mcp_server_store")),
            R"({"version":1,"servers":[],"updatedAt":0})");
  auto missing = call("update_mcp_server_store");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `store` for command `update_mcp_server_store`: command "
            "update_mcp_server_store missing required key store");
  auto refused = call("update_mcp_server_store",
                      R"({"store":{"servers":[{"name":"a b","config":{"command":"x"}}]}})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "MCP server name `a b` can only contain letters, numbers, `_`, and `-`");

  auto saved = call("update_mcp_server_store",
                    R"({"store":[1,[["files",null,null,null,{"command":"mcp-files"}]]]})");
  ASSERT_TRUE(saved) << saved.error();
  auto stored = call("get_mcp_server_store");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *saved);
  EXPECT_EQ(stored->at("servers").at(0).at("transportKind"), "stdio");
  EXPECT_EQ(load_mcp_server_store(*db_), mcp_.copy());
}

TEST_F(CodexSetupCommandsTest, PromptSettingsCommands) {
  auto saved = call("save_codex_global_agents", R"({"content":"Be brief.\n"})");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->at("globalAgentsContent"), "Be brief.\n");
  auto state = call("get_codex_prompt_settings_state");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->at("globalAgentsPath").as_string(), (dir_.path() / "home/AGENTS.md").string());
  EXPECT_FALSE(call("save_codex_global_agents", R"({"content":7})"));
}

TEST_F(CodexSetupCommandsTest, CodexCommandsWithoutAnyCodex) {
  EXPECT_EQ(*call("get_default_codex_bin_hint"), nullptr);
  auto doctor = call("codex_doctor", R"({"codexBin":null})");
  ASSERT_FALSE(doctor);
  EXPECT_EQ(doctor.error(),
            "Codex CLI not found. Install Codex and ensure `codex` is on your PATH.");
  auto status = call("check_codex_base_update", R"({})");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->at("codexBin"), nullptr);
  EXPECT_EQ(status->at("repairAvailable"), true);
  auto install = call("install_codex_base_update", R"({"codexBin":" "})");
  // A repair goes ahead without a known release, but has nowhere to install.
  ASSERT_FALSE(install);
  EXPECT_EQ(install.error(), "no install folder: neither CODEX_INSTALL_DIR nor HOME is set");
}

}  // namespace
}  // namespace zazava::codex_setup
