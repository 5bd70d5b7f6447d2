#include "desktop/app/resource_dir.h"

#include <gtest/gtest.h>

namespace zazava::app {
namespace {

TEST(ResourceDirTest, FollowsTheOverrideOrSitsBesideTheProgram) {
  struct Case {
    std::optional<std::string> variable;
    std::filesystem::path executable;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {std::nullopt, "/usr/local/bin/zazava", "/usr/local/share/zazava"},
      {std::nullopt, "/work/build/desktop/zazava", "/work/build/share/zazava"},
      {"/opt/zazava/resources/", "/usr/bin/zazava", "/opt/zazava/resources/"},
      {"relative/resources", "/usr/bin/zazava", "/usr/share/zazava"},
      {"", "/usr/bin/zazava", "/usr/share/zazava"},
  };
  for (const auto& c : cases) {
    process::Environment env;
    if (c.variable) env[std::string(kResourceDirVariable)] = *c.variable;
    EXPECT_EQ(resolve_resource_dir(env, c.executable), c.expected)
        << c.variable.value_or("<unset>") << " " << c.executable;
  }
  EXPECT_TRUE(running_executable().is_absolute());
}

TEST(ResourceDirTest, WebDirIsNamedOnlyForDevelopment) {
  const auto cwd = std::filesystem::current_path();
  struct Case {
    std::optional<std::string> variable;
    std::optional<std::filesystem::path> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"/work/web/dist/", "/work/web/dist/"},
      {"web/../web/dist", cwd / "web/dist"},
  };
  for (const auto& c : cases) {
    process::Environment env;
    if (c.variable) env[std::string(kWebDirVariable)] = *c.variable;
    EXPECT_EQ(development_web_dir(env), c.expected) << c.variable.value_or("<unset>");
  }
}

}  // namespace
}  // namespace zazava::app
