// The pure rules of thread requests: access and instruction params, service
// tiers on the wire, and the checks of the agent's answers.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/codex_setup/codex_prompt_settings.h"

namespace zazava::agent {
namespace {

using boost::json::parse;

TEST(ThreadParams, AccessModesMapToPolicyAndSandbox) {
  struct Case {
    std::string mode, approval, sandbox, policy;
  };
  for (const auto& c :
       std::vector<Case>{{"full-access", "never", "danger-full-access", "dangerFullAccess"},
                         {"read-only", "on-request", "read-only", "readOnly"},
                         {"default", "on-request", "workspace-write", "workspaceWrite"},
                         {"Full-Access", "on-request", "workspace-write", "workspaceWrite"}}) {
    boost::json::object thread_params{{"sandboxPolicy", "kept"}};
    apply_access_mode_params(thread_params, c.mode);
    EXPECT_EQ(thread_params.at("approvalPolicy"), c.approval.c_str()) << c.mode;
    EXPECT_EQ(thread_params.at("sandbox"), c.sandbox.c_str()) << c.mode;
    EXPECT_EQ(thread_params.at("sandboxPolicy"), "kept");
    boost::json::object turn_params;
    thread_settings_access_policy(turn_params, "/w", c.mode);
    EXPECT_EQ(request_sandbox_type(turn_params), c.policy) << c.mode;
  }
  boost::json::object params;
  thread_settings_access_policy(params, "/w", "default");
  EXPECT_EQ(params.at("sandboxPolicy"),
            parse(R"({"type":"workspaceWrite","writableRoots":["/w"],"networkAccess":true})"));
  thread_settings_access_policy(params, "/w", "read-only");
  EXPECT_EQ(params.at("sandboxPolicy"), parse(R"({"type":"readOnly"})"));
  EXPECT_EQ(request_sandbox_type(boost::json::object{}), "-");
}

TEST(ThreadParams, InstructionParamsJoinCallerTextsEnvironmentAndPolicy) {
  const std::string environment(codex_setup::default_developer_instructions());
  const std::string policy(codex_setup::platform_browser_routing_policy());
  settings::AppSettings settings;

  boost::json::object plain;
  ASSERT_TRUE(apply_instruction_params(plain, settings));
  EXPECT_EQ(plain.at("developerInstructions"), (environment + "\n\n" + policy).c_str());
  EXPECT_FALSE(plain.contains("baseInstructions"));

  auto both = parse(R"({"developerInstructions":" B ","config":{"developer_instructions":"A","x":1},
                        "baseInstructions":"caller"})")
                  .as_object();
  settings.codex_base_instructions_override = "  base  ";
  settings.codex_developer_instructions_override = " mine ";
  ASSERT_TRUE(apply_instruction_params(both, settings));
  EXPECT_EQ(both.at("developerInstructions"), ("A\n\nB\n\nmine\n\n" + policy).c_str());
  EXPECT_EQ(both.at("baseInstructions"), "base");
  EXPECT_EQ(both.at("config"), parse(R"({"x":1})"));

  struct Refusal {
    std::string params, error;
  };
  for (const auto& r : std::vector<Refusal>{
           {R"({"developer_instructions":"  ","developerInstructions":"x"})",
            "developer instructions were provided through both `developer_instructions` and "
            "`developerInstructions`"},
           {R"({"developer_instructions":null})", "developer_instructions must be a string"},
           {R"({"config":{"developerInstructions":3}})",
            "developerInstructions must be a string"}}) {
    auto params = parse(r.params).as_object();
    auto applied = apply_instruction_params(params, settings);
    ASSERT_FALSE(applied) << r.params;
    EXPECT_EQ(applied.error(), r.error);
  }
}

TEST(ThreadParams, ServiceTiersOnTheWire) {
  EXPECT_EQ(wire_service_tier("fast"), "priority");
  EXPECT_EQ(wire_service_tier("scale"), "flex");
  EXPECT_EQ(wire_service_tier("default"), "default");
  EXPECT_EQ(wire_service_tier("turbo"), "turbo");
}

TEST(ThreadAnswers, HistoryModeAndResumeChecks) {
  const std::string prefix = "codex_history_protocol_unsupported:";
  auto start = parse_thread_start_history_mode(
      parse(R"({"id":1,"result":{"thread":{"historyMode":"paginated"}}})"), false);
  ASSERT_FALSE(start);
  EXPECT_EQ(start.error(), prefix + "thread/start:response did not confirm legacy history mode");
  auto unknown = parse_thread_start_history_mode(
      parse(R"({"id":1,"error":{"code":-32601,"message":"Method not found: x"}})"), true);
  EXPECT_EQ(unknown.error(), prefix + "thread/start:Method not found: x");
  auto plain_error =
      parse_thread_start_history_mode(parse(R"({"id":1,"error":{"message":"boom"}})"), true);
  EXPECT_EQ(plain_error.error(), "boom");

  struct Case {
    std::string answer, detail;
  };
  for (const auto& c : std::vector<Case>{
           {R"({"result":{"thread":{"historyMode":"paginated","turns":[{}]},
                "initialTurnsPage":{"data":[]}}})",
            "excludeTurns was not honored"},
           {R"({"result":{"thread":{"historyMode":"paginated"},"initialTurnsPage":{"data":[]}}})",
            "response is missing thread.turns"},
           {R"({"result":{"thread":{"historyMode":"paginated","turns":[]}}})",
            "response is missing initialTurnsPage.data"}}) {
    auto checked = parse_thread_resume_history(parse(c.answer), true);
    ASSERT_FALSE(checked) << c.answer;
    EXPECT_EQ(checked.error(), prefix + "thread/resume:" + c.detail);
  }
  EXPECT_TRUE(
      parse_thread_resume_history(parse(R"({"result":{"thread":{"historyMode":"legacy","turns":[]},
                "initialTurnsPage":{"data":[]}}})"),
                                  false));

  EXPECT_TRUE(paginated_history_unsupported_error(parse(
      R"({"error":{"code":-32600,"message":"paginated threads require thread/turns/list and thread/items/list support"}})")));
  EXPECT_FALSE(paginated_history_unsupported_error(parse(
      R"({"error":{"code":-32601,"message":"paginated threads require thread/turns/list and thread/items/list support"}})")));
}

TEST(ThreadAnswers, ThreadIdAndReportedTier) {
  EXPECT_EQ(thread_id_from_start_response(parse(R"({"result":{"thread":{"id":" t1 "}}})")),
            std::string(" t1 "));
  EXPECT_EQ(thread_id_from_start_response(parse(R"({"result":{"thread":{"id":"  "}}})")).error(),
            "thread/start response missing result.thread.id");

  auto tier =
      response_thread_service_tier(parse(R"({"result":{"thread":{"serviceTier":" Priority "}}})"));
  EXPECT_TRUE(tier.reported);
  EXPECT_EQ(tier.tier, "fast");
  tier = response_thread_service_tier(parse(R"({"result":{"serviceTier":null}})"));
  EXPECT_TRUE(tier.reported);
  EXPECT_FALSE(tier.tier);
  EXPECT_FALSE(response_thread_service_tier(parse(R"({"result":{"serviceTier":3}})")).reported);
  EXPECT_EQ(jsonrpc_error_message(parse(R"({"error":{"message":"m"}})")), "m");
  EXPECT_EQ(jsonrpc_error_message(parse(R"({"error":{"code":1}})")), std::nullopt);
}

TEST(ThreadAnswers, AnnotationWritesTheEffectiveRuntime) {
  SessionRuntime runtime;
  runtime.model = "m1";
  runtime.profile.config_args = {"-c", "model_provider=\"p1\""};
  runtime.model_reasoning_effort = "HIGH";
  runtime.service_tier = "flex";
  auto answer = parse(R"({"id":1,"result":{"thread":{}}})");
  annotate_thread_response_runtime(answer, runtime, std::string("  "), std::nullopt,
                                   std::string(" /w "));
  const auto& result = answer.at("result");
  EXPECT_EQ(result.at("model"), "m1");
  EXPECT_EQ(result.at("modelProvider"), "p1");
  EXPECT_EQ(result.at("reasoningEffort"), "high");
  EXPECT_EQ(result.at("serviceTier"), "scale");
  EXPECT_EQ(result.at("cwd"), "/w");
}

}  // namespace
}  // namespace zazava::agent
