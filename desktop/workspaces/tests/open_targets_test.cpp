// "Open in" with fake programs on a temporary PATH: what is found, and the
// command line each target is started with.

#include "desktop/workspaces/open_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/fakes/codex_fixture.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

// A program that writes its arguments and working folder to LOG/NAME.
void fake_program(const fs::path& path, const fs::path& log_dir) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n"
                      << "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                      << (log_dir / path.filename()).string() << ".tmp'\n"
                      << "mv '" << (log_dir / path.filename()).string() << ".tmp' '"
                      << (log_dir / path.filename()).string() << "'\n";
  fs::permissions(path, fs::perms::owner_all);
}

std::vector<std::string> wait_for_log(const fs::path& path) {
  for (int i = 0; i < 2000 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class OpenTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(logs());
    fs::create_directories(workspace());
    fake_program(root() / "opt/vs/bin/code", logs());
    fake_program(root() / "opt/vs/code", logs());
    fs::create_directories(bin());
    fs::create_symlink(root() / "opt/vs/bin/code", bin() / "code");
    for (const char* name :
         {"cursor", "zed", "idea", "xdg-open", "gnome-terminal", "android-studio"}) {
      fake_program(bin() / name, logs());
    }
    std::ofstream(bin() / "not-executable") << "";
    fs::create_directories(home() / ".local/share/applications");
    std::ofstream(home() / ".local/share/applications/zed.desktop")
        << "[Desktop Entry]\nName=Zed\nExec=zed %U\nIcon=zed-icon\n";
    fs::create_directories(home() / ".local/share/icons/hicolor/48x48/apps");
    std::ofstream(home() / ".local/share/icons/hicolor/48x48/apps/zed-icon.png", std::ios::binary)
        << std::string("\x89PNG\r\n\x1a\n", 8);
    env_["PATH"] = bin().string();
    env_["HOME"] = home().string();
    env_["XDG_DATA_DIRS"] = (root() / "usr/share").string();
  }

  fs::path root() const { return dir_.path() / "root"; }
  fs::path bin() const { return dir_.path() / "bin"; }
  fs::path home() const { return dir_.path() / "home"; }
  fs::path logs() const { return dir_.path() / "logs"; }
  fs::path workspace() const { return dir_.path() / "my project"; }

  testing::TempDir dir_{"open-targets"};
  process::Environment env_;
};

TEST_F(OpenTargetsTest, DiscoversTheCatalogueInOrderWithTheirSources) {
  const auto targets = discover_open_targets(env_, root());
  std::vector<std::string> ids;
  for (const auto& target : targets)
    ids.push_back(target.id);
  // In the catalogue's order: the IDEs where Windows has Visual Studio, the
  // file manager and the terminal before Android Studio.
  EXPECT_EQ(ids, (std::vector<std::string>{"vscode", "cursor", "intellij-idea", "zed",
                                           "file-explorer", "terminal", "android-studio"}));
  EXPECT_EQ(targets[0].source, "pathLauncher");
  EXPECT_EQ(targets[0].executable_path, (root() / "opt/vs/code").string());
  EXPECT_EQ(targets[0].args, std::vector<std::string>{"--new-window"});
  EXPECT_EQ(targets[1].source, "pathLauncher");  // the editor itself on the PATH
  EXPECT_EQ(targets[2].source, "path");
  EXPECT_TRUE(targets[3].icon_data_url &&
              targets[3].icon_data_url->starts_with("data:image/png;base64,"));
  EXPECT_FALSE(targets[1].icon_data_url);
  const std::string written = json::to_json(targets[1]);
  EXPECT_TRUE(written.starts_with(R"({"id":"cursor","label":"Cursor","kind":"editor",)"));
  EXPECT_NE(written.find(R"("appName":null)"), std::string::npos);

  // A well-known place wins over the PATH.
  fake_program(home() / ".local/bin/zed", logs());
  const auto again = discover_open_targets(env_, root());
  EXPECT_EQ(again[3].source, "wellKnownPath");
}

TEST_F(OpenTargetsTest, FileManagerFallsBackAndBareNamesNeverUseTheCurrentFolder) {
  env_["PATH"] = ":relative/bin:" + (dir_.path() / "nowhere").string();
  const auto targets = discover_open_targets(env_, root());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].id, "file-explorer");
  EXPECT_EQ(targets[0].command, "xdg-open");
  EXPECT_FALSE(targets[0].executable_path);
  EXPECT_EQ(targets[0].source, "system");

  const fs::path old_cwd = fs::current_path();
  fs::current_path(bin());
  EXPECT_FALSE(find_executable_on_path("cursor", ""));
  EXPECT_FALSE(find_executable_on_path("cursor", ":."));
  EXPECT_FALSE(find_executable_on_path("./cursor", bin().string()));
  EXPECT_FALSE(find_executable_on_path("not-executable", bin().string()));
  EXPECT_TRUE(find_executable_on_path("cursor", bin().string()));
  fs::current_path(old_cwd);
}

TEST_F(OpenTargetsTest, EachTargetStartsWithItsCommandLine) {
  const auto targets = discover_open_targets(env_, root());
  const std::string path = workspace().string();
  struct Case {
    const char* id;
    const char* log;
    std::vector<std::string> expected;  // working folder, then the arguments
  };
  const std::vector<Case> cases = {
      {"vscode", "code", {path, "--new-window", path}},
      {"cursor", "cursor", {path, "--new-window", path}},
      {"intellij-idea", "idea", {path, path}},
      {"terminal", "gnome-terminal", {path, "--working-directory=" + path}},
      {"android-studio", "android-studio", {path, path}},
  };
  for (const auto& c : cases) {
    auto opened = open_workspace_in_target(targets, "w1", c.id, path);
    ASSERT_TRUE(opened) << c.id << ": " << opened.error();
    EXPECT_EQ(wait_for_log(logs() / c.log), c.expected) << c.id;
  }
  ASSERT_TRUE(open_workspace_in_target(targets, "w1", "file-explorer", path));
  auto explorer = wait_for_log(logs() / "xdg-open");
  ASSERT_EQ(explorer.size(), 2u);
  EXPECT_EQ(explorer[1], path);  // the folder alone; no working folder given

  EXPECT_EQ(open_workspace_in_target(targets, "w1", "nope", path).error(),
            "open target not available: nope");
  auto unavailable = targets;
  unavailable[1].available = false;
  EXPECT_EQ(open_workspace_in_target(unavailable, "w1", "cursor", path).error(),
            "open target not available: cursor");
  auto without_program = targets;
  without_program[1].executable_path.reset();
  without_program[1].command.reset();
  EXPECT_EQ(open_workspace_in_target(without_program, "w1", "cursor", path).error(),
            "open target has no executable: cursor");
  auto gone = targets;
  gone[1].executable_path = (dir_.path() / "deleted").string();
  EXPECT_TRUE(open_workspace_in_target(gone, "w1", "cursor", path)
                  .error()
                  .starts_with("failed to launch " + (dir_.path() / "deleted").string() + ": "));
}

TEST(OpenTargetCache, DiscoversOnceAndHandsOutCopies) {
  spawn_open_target_preload();
  spawn_open_target_preload();  // already running or done: nothing more
  auto first = cached_open_targets();
  ASSERT_FALSE(first.empty());  // the file manager is always there
  EXPECT_TRUE(std::ranges::any_of(
      first, [](const OpenTarget& target) { return target.id == "file-explorer"; }));
  first.clear();
  EXPECT_FALSE(cached_open_targets().empty());
}

}  // namespace
}  // namespace zazava::workspaces
