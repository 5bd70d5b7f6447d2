#include "common/process/environment.h"

#include <gtest/gtest.h>

namespace zazava::process {
namespace {

TEST(EnvironmentTest, StripRemovesOnlyZazavaVariablesOutsideTheKeepList) {
  Environment env{{"PATH", "/usr/bin"},
                  {"ZAZAVA_ADMIN_TOKEN", "secret"},
                  {"ZAZAVA_OWNER_PID", "12"},
                  {"zazava_lower", "kept: names are case-sensitive"},
                  {"MY_ZAZAVA_X", "kept: prefix only"}};
  strip_zazava_variables(env, {"ZAZAVA_OWNER_PID"});
  EXPECT_EQ(env, (Environment{{"PATH", "/usr/bin"},
                              {"ZAZAVA_OWNER_PID", "12"},
                              {"zazava_lower", "kept: names are case-sensitive"},
                              {"MY_ZAZAVA_X", "kept: prefix only"}}));
  strip_zazava_variables(env);
  EXPECT_FALSE(env.contains("ZAZAVA_OWNER_PID"));
}

TEST(EnvironmentTest, CurrentEnvironmentKeepsValuesWithEqualsSigns) {
  ::setenv("ZAZAVA_TEST_EQ", "a=b=c", 1);
  auto env = current_environment();
  EXPECT_EQ(env.at("ZAZAVA_TEST_EQ"), "a=b=c");
  ::unsetenv("ZAZAVA_TEST_EQ");
  EXPECT_EQ(to_envp_strings(Environment{{"A", "1"}, {"B", ""}}),
            (std::vector<std::string>{"A=1", "B="}));
}

}  // namespace
}  // namespace zazava::process
