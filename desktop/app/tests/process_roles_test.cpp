#include "desktop/app/process_roles.h"

#include <gtest/gtest.h>

namespace zazava::app {
namespace {

struct RoleCase {
  std::vector<std::string> args;
  bool desktop;         // no role claims the process
  int exit_status;      // when a role claims it
  std::string message;  // stderr text of a failing role
};

TEST(ProcessRolesTest, OnlyTheExactFirstArgumentSelectsARole) {
  const std::vector<RoleCase> cases = {
      {{"zazava"}, true, 0, ""},
      {{"zazava", "__TERMINAL_BROKER"}, true, 0, ""},
      {{"zazava", " __terminal_broker"}, true, 0, ""},
      {{"zazava", "__terminal_broker "}, true, 0, ""},
      {{"zazava", "__terminal_broker=/tmp/info.json"}, true, 0, ""},
      {{"zazava", "--flag", "__terminal_broker"}, true, 0, ""},
      {{"zazava", "__browser_mcp_serverx"}, true, 0, ""},
      {{"zazava", "__terminal_broker"},
       false,
       101,
       "terminal broker bootstrap failed: missing terminal broker info path"},
      {{"zazava", "__workspace_session_broker"},
       false,
       101,
       "workspace session broker bootstrap failed: missing workspace session broker info path"},
      {{"zazava", "__browser_mcp_server"},
       false,
       101,
       "browser mcp server bootstrap failed: browser mcp server is not available in this build"},
      {{"zazava", "__zazava_devtools_mcp_server"},
       false,
       101,
       "devtools mcp server bootstrap failed: devtools mcp proxy is not available in this build"},
  };
  const auto candidates = process_role_candidates();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    const auto decision = decide_process_entry(c.args, candidates);
    EXPECT_EQ(decision.kind == EntryDecision::Kind::run_desktop, c.desktop);
    if (!c.desktop) {
      EXPECT_EQ(decision.exit_status, c.exit_status);
      EXPECT_EQ(decision.error_message, c.message);
    }
  }
}

TEST(ProcessRolesTest, FirstClaimingRoleDecidesAndLaterOnesAreNotTried) {
  std::vector<std::string> tried;
  auto entry = [&](std::string name, RoleOutcome outcome) {
    return RoleCandidate{"prefix " + name + ": ", [&tried, name, outcome](auto) {
                           tried.push_back(name);
                           return outcome;
                         }};
  };
  std::vector<RoleCandidate> candidates = {entry("update", NotThisRole{}), entry("a", RoleRan{}),
                                           entry("b", RoleRan{})};
  auto ran = decide_process_entry(std::vector<std::string>{"x"}, candidates);
  EXPECT_EQ(ran.kind, EntryDecision::Kind::exit);
  EXPECT_EQ(ran.exit_status, 0);
  EXPECT_EQ(tried, (std::vector<std::string>{"update", "a"}));

  tried.clear();
  candidates = {entry("update", RoleFailed{"broken"}), entry("a", RoleRan{})};
  auto failed = decide_process_entry(std::vector<std::string>{"x"}, candidates);
  EXPECT_EQ(failed.exit_status, 101);
  EXPECT_EQ(failed.error_message, "prefix update: broken");
  EXPECT_EQ(tried, (std::vector<std::string>{"update"}));
}

}  // namespace
}  // namespace zazava::app
