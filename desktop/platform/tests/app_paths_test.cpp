#include "desktop/platform/app_paths.h"

#include <gtest/gtest.h>

namespace zazava::platform {
namespace {

TEST(AppPathsTest, FollowsXdgVariablesWithHomeDefaults) {
  struct Case {
    process::Environment env;
    AppPaths expected;
  };
  const std::vector<Case> cases{
      {{{"HOME", "/home/u"}},
       {"/home/u/.local/share/ai.zazava.tolmen", "/home/u/.local/state/ai.zazava.tolmen/logs",
        "/home/u/.local/share/ai.zazava.tolmen/run", "/home/u/.config", "/home/u/.local/share"}},
      {{{"HOME", "/home/u"},
        {"XDG_DATA_HOME", "/d"},
        {"XDG_STATE_HOME", "/s"},
        {"XDG_CONFIG_HOME", "/c"},
        {"XDG_RUNTIME_DIR", "/run/user/1000"}},
       {"/d/ai.zazava.tolmen", "/s/ai.zazava.tolmen/logs", "/run/user/1000/ai.zazava.tolmen", "/c",
        "/d"}},
      // Relative or empty values do not count.
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "rel"}, {"XDG_RUNTIME_DIR", ""}},
       {"/home/u/.local/share/ai.zazava.tolmen", "/home/u/.local/state/ai.zazava.tolmen/logs",
        "/home/u/.local/share/ai.zazava.tolmen/run", "/home/u/.config", "/home/u/.local/share"}},
  };
  for (const auto& c : cases) {
    auto p = resolve_app_paths(c.env);
    EXPECT_EQ(p.data_dir, c.expected.data_dir);
    EXPECT_EQ(p.log_dir, c.expected.log_dir);
    EXPECT_EQ(p.runtime_dir, c.expected.runtime_dir);
    EXPECT_EQ(p.config_home, c.expected.config_home);
    EXPECT_EQ(p.data_home, c.expected.data_home);
  }
}

}  // namespace
}  // namespace zazava::platform
