#include "desktop/agent/broker/broker_options.h"

#include <gtest/gtest.h>

#include <map>

#include "desktop/agent/session/broker_launch.h"

namespace zazava::agent {
namespace {

using Env = std::map<std::string, std::string>;

std::expected<BrokerOptions, std::string> parse(std::vector<std::string> args, Env env) {
  return parse_broker_options(args, [&env](const char* name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  });
}

TEST(BrokerOptions, PathAndTokenAreRequired) {
  const Env token{{kBrokerTokenVariable, "tok"}};
  struct Case {
    std::vector<std::string> args;
    Env env;
    std::string error;
  } cases[] = {
      {{"zazava", "__workspace_session_broker"},
       token,
       "missing workspace session broker info path"},
      {{"zazava", "__workspace_session_broker", ""},
       token,
       "missing workspace session broker info path"},
      {{"zazava", "__workspace_session_broker", "info.json"},
       token,
       "workspace session broker info path must be absolute"},
      {{"zazava", "__workspace_session_broker", "/tmp/info.json"},
       {},
       "missing workspace session broker token"},
      {{"zazava", "__workspace_session_broker", "/tmp/info.json"},
       {{kBrokerTokenVariable, "   "}},
       "missing workspace session broker token"},
  };
  for (const auto& c : cases) {
    auto parsed = parse(c.args, c.env);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
  }
  auto parsed = parse({"zazava", "__workspace_session_broker", "/tmp/info.json"},
                      {{kBrokerTokenVariable, " tok "}});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->token, " tok ");  // used verbatim
  EXPECT_EQ(parsed->idle_timeout, kDefaultBrokerIdleTimeout);
  EXPECT_EQ(parsed->poll_interval, kDefaultBrokerIdlePoll);
}

TEST(BrokerOptions, IdleNumbersFallBackFromArgumentToEnvironmentToDefault) {
  struct Case {
    std::string argument;
    std::optional<std::string> env;
    std::chrono::milliseconds expected;
  } cases[] = {
      {"0", std::nullopt, kDefaultBrokerIdleTimeout},
      {"abc", "500", std::chrono::milliseconds(500)},
      {"-5", "0", kDefaultBrokerIdleTimeout},
      {"", "x", kDefaultBrokerIdleTimeout},
      {" +250 ", "500", std::chrono::milliseconds(250)},
      {"18446744073709551616", "7", std::chrono::milliseconds(7)},
  };
  for (const auto& c : cases) {
    Env env{{kBrokerTokenVariable, "tok"}};
    if (c.env) env[kBrokerIdleTimeoutVariable] = *c.env;
    auto parsed = parse({"zazava", "__workspace_session_broker", "/tmp/i.json", c.argument}, env);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->idle_timeout, c.expected) << c.argument;
  }
  for (auto [poll, expected] : {std::pair{"1", 100}, {"101", 101}}) {
    auto parsed = parse({"zazava", "__workspace_session_broker", "/tmp/i.json", "5", poll},
                        {{kBrokerTokenVariable, "tok"}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->poll_interval, std::chrono::milliseconds(expected));
  }
  auto from_env = parse({"zazava", "__workspace_session_broker", "/tmp/i.json"},
                        {{kBrokerTokenVariable, "tok"}, {kBrokerIdlePollVariable, "1"}});
  EXPECT_EQ(from_env->poll_interval, kMinimumBrokerIdlePoll);
}

}  // namespace
}  // namespace zazava::agent
