// The thread configuration built from a session runtime.

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/thread_config.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

// The runtime of the plain default route.
SessionRuntime plain_default_runtime() {
  SessionRuntime runtime;
  runtime.route_key = "__default__";
  runtime.profile = default_codex_profile();
  return runtime;
}

class ThreadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("CODEX_HOME", home_.path().c_str(), 1); }
  boost::json::object build(const SessionRuntime& runtime, bool model_settings = true) {
    ThreadConfigInputs inputs{runtime, model_settings};
    inputs.workspace_id = "w1";
    return build_thread_config(inputs).value();
  }
  zazava::testing::TempDir home_{"codex-home"};
};

TEST_F(ThreadConfigTest, OverridesAreTypedAndFeaturesFixed) {
  SessionRuntime runtime = plain_default_runtime();
  runtime.profile.config_args = {
      "-c", "features.goals=false", "-c", "legacy_flag=TRUE", "-c", "count=-5", "-c", "plus=+5",
      "-c", "quoted=\"true\"",      "-c", "model=\"m\"",      "-c", "blank= "};
  auto config = build(runtime, false);
  EXPECT_EQ(config.at("features.goals"), true);
  EXPECT_EQ(config.at("legacy_flag"), true);
  EXPECT_EQ(config.at("count"), -5);
  EXPECT_EQ(config.at("plus"), "+5");
  EXPECT_EQ(config.at("quoted"), "true") << "a quoted TOML string stays a string";
  EXPECT_FALSE(config.contains("model")) << "runtime-owned keys need the model settings";
  EXPECT_FALSE(config.contains("blank"));
  EXPECT_EQ(config.at("features.request_permissions_tool"), true);

  runtime.extra_args = {{"features.goals", "false"}};
  EXPECT_EQ(build(runtime).at("features.goals"), "false") << "extra arguments come last";
}

TEST_F(ThreadConfigTest, MultiAgentDecision) {
  SessionRuntime plain = plain_default_runtime();
  EXPECT_EQ(build(plain).at("features.multi_agent"), true);
  EXPECT_TRUE(build(plain).contains("features.multi_agent_v2.root_agent_usage_hint_text"));
  plain.model = "GPT-5-CODEX";
  EXPECT_EQ(build(plain).at("features.multi_agent"), true);
  plain.model = "gpt-5";
  EXPECT_EQ(build(plain).at("features.multi_agent"), false);
  SessionRuntime zelm = plain_default_runtime();
  zelm.zelm_routed = true;
  EXPECT_EQ(build(zelm).at("features.multi_agent_v2"), false);
  EXPECT_FALSE(build(zelm).contains("features.multi_agent_v2.subagent_usage_hint_text"));
  SessionRuntime supplied = plain;
  supplied.model.reset();
  supplied.supplier_id = "s";
  EXPECT_EQ(build(supplied).at("features.multi_agent"), false);
}

TEST_F(ThreadConfigTest, ModelSettingsMcpServersAndSkills) {
  SessionRuntime runtime = plain_default_runtime();
  runtime.model = "dadeze.gpt-5.6-sol";
  runtime.model_context_window = 1'000'000;
  runtime.model_reasoning_effort = "high";
  std::vector<app_state::McpServerEntry> servers(3);
  servers[0].name = "off";
  servers[0].config = {{"enabled", false}};
  servers[1].name = "off-with-command";
  servers[1].config = {{"enabled", false}, {"command", "run"}};
  servers[2].name = "zazava-devtools";
  std::vector<app_state::WorkspaceSkillSettings> skills(1);
  skills[0].workspace_id = "w1";
  skills[0].entries.resize(2);
  skills[0].entries[0].name = "lint";
  skills[0].entries[0].enabled = true;
  skills[0].entries[1].name = "both";
  skills[0].entries[1].path = "/p";
  ThreadConfigInputs inputs{runtime, true};
  inputs.workspace_id = "w1";
  inputs.mcp_servers = &servers;
  inputs.skill_settings = &skills;
  auto config = build_thread_config(inputs).value();
  EXPECT_EQ(config.at("model_auto_compact_token_limit"), 190400);
  EXPECT_EQ(config.at("model_reasoning_effort"), "high");
  EXPECT_FALSE(config.contains("mcp_servers.off"));
  EXPECT_TRUE(config.contains("mcp_servers.off-with-command"));
  EXPECT_FALSE(config.contains("mcp_servers.zazava-devtools"));
  EXPECT_EQ(
      boost::json::serialize(config.at("skills.config")),
      R"([{"name":"lint","enabled":true},{"name":"browser:control-in-app-browser","enabled":false},)"
      R"({"name":"browser:browser","enabled":false}])");
}

TEST_F(ThreadConfigTest, ManagedLoopbackGatewaySignsItsRequestContext) {
  app_state::SupplierDefinition supplier;
  supplier.id = "managed-codex-account-gateway";
  supplier.base_url = "http://127.0.0.1:8123/v1";
  supplier.wire_api = "responses";
  supplier.experimental_bearer_token = "key";
  SessionRuntime runtime = build_managed_gateway_runtime(supplier);
  ASSERT_TRUE(is_managed_gateway_loopback_runtime(runtime));
  auto config = build(runtime);
  const auto& headers =
      config.at("model_providers.managed-codex-account-gateway-provider.http_headers");
  // base64url of {"v":1,"workspace_id":"w1"}, and its HMAC-SHA256 under the key.
  EXPECT_EQ(headers.at("X-Zazava-Risk-Context"), "eyJ2IjoxLCJ3b3Jrc3BhY2VfaWQiOiJ3MSJ9");
  EXPECT_EQ(headers.at("X-Zazava-Risk-Signature").as_string().size(), 64u);
  EXPECT_EQ(boost::json::serialize(config).find("\"key\""), std::string::npos)
      << "the token is never copied";
  EXPECT_EQ(
      boost::json::serialize(config.at("skills.config")).find("imagegen") != std::string::npos,
      true);

  for (const char* url :
       {"https://127.0.0.1/v1", "http://user@127.0.0.1/v1", "http://example.com/v1"}) {
    EXPECT_FALSE(is_loopback_http_url(url)) << url;
  }
  for (const char* url : {"http://[::1]:9/v1", "HTTP://LocalHost/v1", "http://127.0.0.1"}) {
    EXPECT_TRUE(is_loopback_http_url(url)) << url;
  }
}

}  // namespace
}  // namespace zazava::agent
