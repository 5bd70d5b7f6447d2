// Where the sidecar's executable, state folder and logs are found.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "desktop/zelm_client/sidecar_files.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::zelm_client {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class SidecarFilesTest : public ::testing::Test {
 protected:
  SidecarFilesTest() {
    fs::create_directories(root() / "bin" / "resources");
    paths_.data_dir = root() / "data";
    paths_.log_dir = root() / "state" / "logs";
    paths_.executable = root() / "bin" / "zazava";
  }
  fs::path root() const { return dir_.path(); }
  fs::path touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    return path;
  }
  std::string locate(const process::Environment& env, std::string_view mode = "bundled",
                     std::optional<std::string> custom = std::nullopt) {
    app_state::ZelmStore store;
    store.runtime.binary_mode = mode;
    store.runtime.custom_binary_path = std::move(custom);
    auto found = locate_zelm_binary(paths_, store, env);
    if (!found) return "error: " + found.error();
    return found->source + " " + found->path.string();
  }

  zazava::testing::TempDir dir_{"zelm-files"};
  ZelmShellPaths paths_;
};

TEST_F(SidecarFilesTest, ExecutableIsFoundInItsOrder) {
  const auto env_bin = touch(root() / "elsewhere" / "zelm");
  const auto custom = touch(root() / "custom" / "zelm");
  const auto bundled_sub = touch(root() / "bin" / "resources" / "zelm");
  const std::string searched = (root() / "bin" / "zelm").string() + ", " + bundled_sub.string();

  EXPECT_EQ(locate({{"ZAZAVA_ZELM_BIN", " " + env_bin.string() + " "}}, "custom", custom.string()),
            "env-bin " + env_bin.string());
  EXPECT_EQ(locate({{"ZAZAVA_ZELM_BIN", (root() / "missing").string()}}),
            "error: Zelm binary from ZAZAVA_ZELM_BIN was not found at `" +
                (root() / "missing").string() + "`");
  EXPECT_EQ(locate({{"ZAZAVA_ZELM_BIN", root().string()}}),
            "error: Zelm binary from ZAZAVA_ZELM_BIN was not found at `" + root().string() + "`")
      << "a folder is no executable";
  EXPECT_EQ(locate({{"ZAZAVA_ZELM_BIN", "  "}}, " custom ", custom.string()),
            "custom " + custom.string());
  EXPECT_EQ(locate({}, "custom", std::string("   ")),
            "error: Zelm custom binary path is not configured");
  EXPECT_EQ(locate({}, "custom", (root() / "nope").string()),
            "error: Zelm custom binary was not found at `" + (root() / "nope").string() + "`");
  EXPECT_EQ(locate({}, "Custom", custom.string()), "bundled " + bundled_sub.string());
  const auto bundled = touch(root() / "bin" / "zelm");
  EXPECT_EQ(locate({}), "bundled " + bundled.string());
  fs::remove(bundled);
  fs::remove(bundled_sub);
  EXPECT_EQ(locate({}),
            "error: bundled Zelm binary `zelm` was not found. Run `npm run zelm:build` "
            "before packaging, or set ZAZAVA_ZELM_BIN to a built Zelm binary. "
            "Searched: " +
                searched);
}

TEST_F(SidecarFilesTest, StateFolderAndAppendedLogs) {
  auto state = zelm_state_dir(paths_);
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(*state, root() / "data" / "zelm-sidecar");
  EXPECT_EQ(zelm_state_dir(paths_).value(), *state);
  EXPECT_EQ(mode_of(*state), 0700u);
  ::chmod(state->c_str(), 0755);
  ASSERT_TRUE(zelm_state_dir(paths_));
  EXPECT_EQ(mode_of(*state), 0700u) << "a folder left open by an earlier version is tightened";

  auto log = open_zelm_sidecar_log(paths_, kZelmStdoutLog);
  ASSERT_TRUE(log) << log.error();
  EXPECT_EQ(mode_of(*paths_.log_dir), 0700u);
  EXPECT_EQ(mode_of(*log), 0600u);
  std::ofstream(*log, std::ios::app) << "first launch\n";
  ::chmod(log->c_str(), 0644);
  ASSERT_TRUE(open_zelm_sidecar_log(paths_, kZelmStdoutLog));
  EXPECT_EQ(mode_of(*log), 0600u) << "a log left open by an earlier version is tightened";
  fs::remove_all(*paths_.log_dir);
  log = open_zelm_sidecar_log(paths_, kZelmStdoutLog);
  ASSERT_TRUE(log) << log.error();
  std::ofstream(*log, std::ios::app) << "second launch\n";
  ASSERT_TRUE(open_zelm_sidecar_log(paths_, kZelmStdoutLog));
  std::ifstream in(*log);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "second launch\n") << "reopening appends, never truncates";

  ZelmShellPaths no_logs = paths_;
  no_logs.log_dir.reset();
  EXPECT_EQ(open_zelm_sidecar_log(no_logs, kZelmStderrLog).error(),
            "failed to resolve Zelm sidecar log directory: the app log folder is not known");
  ZelmShellPaths blocked = paths_;
  touch(root() / "file");
  blocked.data_dir = root() / "file";
  EXPECT_TRUE(zelm_state_dir(blocked).error().starts_with(
      "failed to create Zelm sidecar state directory `" +
      (root() / "file" / "zelm-sidecar").string() + "`: "));
}

}  // namespace
}  // namespace zazava::zelm_client
