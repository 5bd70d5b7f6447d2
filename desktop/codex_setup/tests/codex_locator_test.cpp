#include "desktop/codex_setup/codex_locator.h"

#include <gtest/gtest.h>

#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::codex_setup {
namespace {

namespace fs = std::filesystem;
using testing::environment;
using testing::write_file;

TEST(CodexLocatorTest, NormalisesConfiguredValues) {
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "codex"},
      {"   ", "codex"},
      {"  \"/opt/my tools/codex\" ", "/opt/my tools/codex"},
      {"\"codex", "\"codex"},
      {"\"", "\""},
      {"\"\"", ""},
      {"\"\"x\"\"", "\"x\""},
  };
  for (const auto& [configured, expected] : cases) {
    EXPECT_EQ(normalize_codex_value(configured), expected) << configured.value_or("<none>");
  }
}

TEST(CodexLocatorTest, ExtensionOfTheFinalComponent) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"codex", std::nullopt},
      {"codex.sh", "sh"},
      {"/a/.codex", std::nullopt},
      {"/a/..", std::nullopt},
      {"file.", ""},
      {"/a.b/codex", std::nullopt},
      {"/a/codex.js/", "js"},
      {"archive.tar.gz", "gz"},
  };
  for (const auto& [value, expected] : cases) {
    auto extension = value_extension(value);
    EXPECT_EQ(extension ? std::optional<std::string>(*extension) : std::nullopt, expected) << value;
  }
  EXPECT_TRUE(is_path_like("./codex"));
  EXPECT_FALSE(is_path_like("codex.exe"));
}

TEST(CodexLocatorTest, SearchFoldersInOrderWithoutRepeatsOrEmptyEntries) {
  auto env = environment({{"CODEX_INSTALL_DIR", "/opt/codex"},
                          {"HOME", "/nonexistent/ann"},
                          {"npm_config_prefix", "/opt/npm"},
                          {"PATH", "/usr/bin:/opt//codex/:/home/ann/bin::/opt/x/./y:"}},
                         fs::path("/proj/.deps/codex/node_modules/.bin"));
  std::vector<fs::path> expected = {"/opt/codex",
                                    "/nonexistent/ann/.local/bin",
                                    "/tools",
                                    "/usr/bin",
                                    "/home/ann/bin",
                                    "/opt/x/./y",
                                    "/opt/npm/bin",
                                    "/proj/.deps/codex/node_modules/.bin",
                                    "/nonexistent/ann/.cargo/bin",
                                    "/usr/local/bin",
                                    "/bin"};
  EXPECT_EQ(codex_search_directories(std::string("/tools/codex"), env), expected);
  EXPECT_EQ(*codex_search_path(std::string("/tools/codex"), env),
            "/opt/codex:/nonexistent/ann/.local/bin:/tools:/usr/bin:/home/ann/bin:/opt/x/./y:"
            "/opt/npm/bin:/proj/.deps/codex/node_modules/.bin:/nonexistent/ann/.cargo/bin:"
            "/usr/local/bin:/bin");

  // An empty install folder, a bare name's folder and no PATH add nothing.
  auto bare = environment({{"CODEX_INSTALL_DIR", ""}});
  EXPECT_EQ(codex_search_directories(std::string("codex"), bare),
            (std::vector<fs::path>{"/usr/local/bin", "/usr/bin", "/bin"}));
  // Letter case counts on Linux.
  auto cased = environment({{"PATH", "/Opt/X:/opt/x"}});
  EXPECT_EQ(codex_search_directories(std::nullopt, cased).size(), 5u);
}

TEST(CodexLocatorTest, NpmGlobalPrefixFromTheEnvironmentOrNpmrc) {
  zazava::testing::TempDir home;
  EXPECT_EQ(npm_global_bin_dir(environment({{"HOME", home.path().string()}})), "/usr/local/bin");
  // Without any setting: where the node of PATH lies.
  write_file(home.path() / "nodejs/bin/node", "#!/bin/sh\n", 0755);
  EXPECT_EQ(npm_global_bin_dir(environment(
                {{"HOME", home.path().string()}, {"PATH", (home.path() / "nodejs/bin").string()}})),
            home.path() / "nodejs/bin");
  write_file(home.path() / ".npmrc", "registry=https://example\nprefix = ~/.npm-global\n");
  EXPECT_EQ(npm_global_bin_dir(environment({{"HOME", home.path().string()}})),
            home.path() / ".npm-global/bin");
  EXPECT_EQ(npm_global_bin_dir(
                environment({{"HOME", home.path().string()}, {"npm_config_prefix", " /opt/npm "}})),
            "/opt/npm/bin");
}

TEST(CodexLocatorTest, SearchPathIsAbsentWhenAFolderHoldsAColon) {
  auto env = environment({{"CODEX_INSTALL_DIR", "/odd:folder"}});
  EXPECT_FALSE(codex_search_path(std::nullopt, env));
  // The command then leaves the child's PATH alone.
  EXPECT_FALSE(resolve_codex_command(std::nullopt, env).path);
}

TEST(CodexLocatorTest, CommandRunsTheNormalisedValueWithTheSearchPath) {
  auto env = environment({{"PATH", "/usr/bin"}});
  auto command = resolve_codex_command(std::string("  \"/opt/codex/bin/codex\" "), env);
  EXPECT_EQ(command.program, "/opt/codex/bin/codex");
  EXPECT_TRUE(command.leading_args.empty());
  EXPECT_EQ(command.path, codex_search_path(std::string("/opt/codex/bin/codex"), env));
  EXPECT_EQ(resolve_codex_command(std::nullopt, env).program, "codex");

  auto options = codex_spawn_options(command, env, {"--version"});
  EXPECT_EQ(options.args, std::vector<std::string>{"--version"});
  EXPECT_EQ(options.env->at("PATH"), *command.path);
}

TEST(CodexLocatorTest, LocatesTheFirstFileInFolderOrder) {
  zazava::testing::TempDir dir;
  const fs::path first = dir.path() / "first";
  const fs::path second = dir.path() / "second";
  fs::create_directories(first / "codex");  // a folder named codex never counts
  write_file(second / "codex", "#!/bin/sh\n", 0755);
  auto env = environment({{"PATH", first.string() + ":" + second.string()}});
  EXPECT_EQ(locate_codex_executables(std::nullopt, env), (second / "codex").string());

  fs::remove(first / "codex");
  write_file(first / "codex", "#!/bin/sh\n", 0755);
  EXPECT_EQ(locate_codex_executables(std::nullopt, env), (first / "codex").string());

  // A path is taken as it is and no folder is searched for it.
  EXPECT_EQ(locate_codex_executables((second / "codex").string(), env),
            (second / "codex").string());
  EXPECT_FALSE(locate_codex_executables((dir.path() / "missing/codex").string(), env));
  EXPECT_FALSE(locate_codex_executables(std::string("\"\""), env));
  EXPECT_FALSE(locate_codex_executables(std::string("other"), env));
}

TEST(CodexLocatorTest, HomeFromCodexHomeThenHome) {
  EXPECT_EQ(*resolve_codex_home(environment({{"CODEX_HOME", " /data/codex "}, {"HOME", "/h"}})),
            "/data/codex");
  EXPECT_EQ(*resolve_codex_home(environment({{"CODEX_HOME", "   "}, {"HOME", "/home/ann"}})),
            "/home/ann/.codex");
  // A value that is not UTF-8 counts as unset.
  EXPECT_EQ(*resolve_codex_home(environment({{"CODEX_HOME", "\xff"}, {"HOME", "/h"}})),
            "/h/.codex");
  auto none = resolve_codex_home(environment({}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "failed to resolve CODEX_HOME or user home for built-in skills");
}

TEST(CodexLocatorTest, ProjectInstallFolderFoundAboveTheExecutable) {
  zazava::testing::TempDir dir;
  fs::create_directories(dir.path() / kProjectCodexBinFolder);
  fs::create_directories(dir.path() / "build/desktop");
  EXPECT_EQ(find_project_install_dir(dir.path() / "build/desktop/zazava"),
            dir.path() / kProjectCodexBinFolder);
  EXPECT_FALSE(find_project_install_dir("/nonexistent/place/zazava"));
}

}  // namespace
}  // namespace zazava::codex_setup
