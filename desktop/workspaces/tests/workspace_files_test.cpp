// The workspace file listing against git's own view of the same tree, and
// the reading of workspace files.

#include "desktop/workspaces/workspace_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "common/process/child_process.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view text = "x") {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string run_git(const fs::path& dir, std::vector<std::string> args) {
  process::SpawnOptions options;
  options.program = "git";
  options.args = std::move(args);
  options.working_dir = dir;
  process::Environment env = process::current_environment();
  env["HOME"] = dir.parent_path().string();  // the test's own global excludes file
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  options.env = env;
  auto run = process::run_captured(options, 64 * 1024 * 1024);
  EXPECT_TRUE(run && run->status.success()) << (run ? run->out : run.error());
  return run ? run->out : "";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

class WorkspaceFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = process::get_env("HOME");
    ::setenv("HOME", dir_.path().c_str(), 1);  // the global excludes file is ours
    if (auto xdg = process::get_env("XDG_CONFIG_HOME")) xdg_config_ = xdg;
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    if (home_) ::setenv("HOME", home_->c_str(), 1);
    if (xdg_config_) ::setenv("XDG_CONFIG_HOME", xdg_config_->c_str(), 1);
  }
  fs::path root() const { return dir_.path() / "repo"; }

  testing::TempDir dir_{"workspace-files"};
  std::optional<std::string> home_;
  std::optional<std::string> xdg_config_;
};

TEST_F(WorkspaceFilesTest, ListingMatchesGitLsFilesPlusFolders) {
  const fs::path r = root();
  write(r / ".gitignore", "*.log\n/out-of-root\ntmp/\n!keep.log\n");
  write(r / "a.log");
  write(r / "keep.log");
  write(r / "src/main.c");
  write(r / "src/.gitignore", "generated.h\n/local-only.txt\n");
  write(r / "src/generated.h");
  write(r / "src/local-only.txt");
  write(r / "src/deep/local-only.txt");
  write(r / "src/deep/file.txt");
  write(r / "tmp/cache.bin");
  write(r / "docs/tmp/notes.md");  // a folder named tmp is ignored anywhere
  write(r / "excluded.txt");
  write(r / "globally-ignored.bak");
  write(r / ".github/workflow.yml");
  write(r / ".env");
  write(r / "spaces name/file with spaces.txt");
  fs::create_directories(r / "empty");
  write(dir_.path() / "outside/target.txt");
  fs::create_symlink(dir_.path() / "outside", r / "link-to-outside");
  fs::create_symlink(r / "src/main.c", r / "link.c");
  run_git(r, {"init", "-q"});
  write(r / ".git/info/exclude", "excluded.txt\n");
  write(dir_.path() / ".config/git/ignore", "*.bak\n");
  run_git(r, {"add", "src/main.c", ".gitignore"});

  auto listed = list_workspace_files(r);
  ASSERT_TRUE(listed) << listed.error();
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (const auto& item : *listed)
    (item.ends_with('/') ? folders : files).push_back(item);

  auto expected = lines(run_git(r, {"ls-files", "--cached", "--others", "--exclude-standard"}));
  // Links are never listed.
  std::erase_if(expected, [&](const std::string& path) { return fs::is_symlink(r / path); });
  std::ranges::sort(expected);
  EXPECT_EQ(files, expected);
  EXPECT_EQ(folders, (std::vector<std::string>{".github/", "docs/", "empty/", "spaces name/",
                                               "src/", "src/deep/"}));
  EXPECT_TRUE(std::ranges::is_sorted(*listed));
}

// The files of `listing` (folders and links left out), as git would list them.
std::vector<std::string> files_of(const std::vector<std::string>& listing) {
  std::vector<std::string> files;
  for (const auto& item : listing) {
    if (!item.ends_with('/')) files.push_back(item);
  }
  return files;
}

TEST_F(WorkspaceFilesTest, AWorkspaceInsideARepositoryFollowsTheRepositorysRules) {
  const fs::path repo = root();
  const fs::path app = repo / "app";
  write(repo / ".gitignore",
        "*.tmp\n/app/top-only.txt\napp/logs/**\n!app/logs/**/keep.txt\n**/gen/*.js\n"
        "\\#hash\ndata[0-9].csv\n");
  for (const char* name :
       {"a.tmp", "top-only.txt", "sub/top-only.txt", "logs/keep.txt", "logs/x.txt",
        "logs/deep/keep.txt", "src/gen/a.js", "src/gen/deep/a.js", "gen/b.js", "#hash", "data1.csv",
        "dataX.csv", "nested/a.txt", "nested/important.txt", "nested/b.md", "nested/inner/a.txt",
        "nested/inner/c.txt", "excluded-here", "sub/excluded-here"}) {
    write(app / name);
  }
  write(app / "nested/.gitignore", "*.txt\n!important.txt\n");
  write(app / "nested/inner/.gitignore", "!a.txt\n");
  fs::create_symlink(app / "nested", app / "nested-link");
  run_git(repo, {"init", "-q"});
  write(repo / ".git/info/exclude", "/app/excluded-here\n");

  auto listed = list_workspace_files(app);
  ASSERT_TRUE(listed) << listed.error();
  auto expected = lines(run_git(app, {"ls-files", "--cached", "--others", "--exclude-standard"}));
  std::erase_if(expected, [&](const std::string& path) { return fs::is_symlink(app / path); });
  std::ranges::sort(expected);
  EXPECT_EQ(files_of(*listed), expected);
  // What the comparison rests on: re-inclusion below an ignored folder does
  // not reach into it, deeper files win, anchors follow their file's folder.
  for (const char* kept : {"logs/keep.txt", "nested/inner/a.txt", "sub/top-only.txt",
                           "src/gen/deep/a.js", "sub/excluded-here"}) {
    EXPECT_NE(std::ranges::find(*listed, kept), listed->end()) << kept;
  }
  for (const char* dropped : {"logs/deep/keep.txt", "nested/inner/c.txt", "gen/b.js", "#hash"}) {
    EXPECT_EQ(std::ranges::find(*listed, dropped), listed->end()) << dropped;
  }
}

TEST_F(WorkspaceFilesTest, RulesApplyOutsideRepositoriesAndSkipBuildFolders) {
  const fs::path r = root();
  write(r / ".gitignore", "ignored.txt\n");
  write(r / ".ignore", "also-ignored.txt\n");
  write(r / "ignored.txt");
  write(r / "also-ignored.txt");
  write(r / " Node_Modules /pkg/index.js");
  write(r / "BUILD/out.o");
  write(r / "build");  // a file of that name is listed
  write(r / "B.txt");
  write(r / "a.txt");
  write(r / "src.c");
  write(r / "src/a");
  auto listed = list_workspace_files(r);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, (std::vector<std::string>{".gitignore", ".ignore", "B.txt", "a.txt", "build",
                                               "src.c", "src/", "src/a"}));
}

// A FIFO under an ignore file's or git configuration's name would wait for
// a writer forever: its rules are lost, as an unreadable one's are, and the
// listing goes on.
TEST_F(WorkspaceFilesTest, AFifoForAnIgnoreFileDoesNotHoldTheListing) {
  const fs::path r = root();
  write(r / "sub/a.txt");
  ASSERT_EQ(::mkfifo((r / ".gitignore").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((r / "sub/.ignore").c_str(), 0600), 0);
  // The user's git configuration, read for the global excludes file.
  ASSERT_EQ(::mkfifo((dir_.path() / ".gitconfig").c_str(), 0600), 0);
  auto listed = list_workspace_files(r);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, (std::vector<std::string>{".gitignore", "sub/", "sub/.ignore", "sub/a.txt"}));
}

TEST_F(WorkspaceFilesTest, DepthLimitAndErrors) {
  const fs::path r = root();
  fs::path deep = r;
  for (int level = 1; level <= 33; ++level)
    deep /= "d";
  write(deep / "f");
  auto listed = list_workspace_files(r);
  ASSERT_TRUE(listed) << listed.error();
  // Folders down to level 32 are listed, nothing below it.
  EXPECT_EQ(listed->size(), 32u);
  EXPECT_TRUE(listed->back().ends_with("/"));

  std::vector<std::string> capped;
  ASSERT_TRUE(scan_workspace_files(r, capped, 5));
  EXPECT_EQ(capped.size(), 5u);

  auto missing = list_workspace_files(dir_.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Failed to scan workspace files: "));
  write(dir_.path() / "plain-file");
  auto of_file = list_workspace_files(dir_.path() / "plain-file");
  ASSERT_TRUE(of_file);
  EXPECT_TRUE(of_file->empty());
  if (::geteuid() != 0) {  // root reads any folder
    fs::create_directories(r / "locked");
    ::chmod((r / "locked").c_str(), 0);
    EXPECT_FALSE(list_workspace_files(r));
    ::chmod((r / "locked").c_str(), 0755);
  }
}

TEST_F(WorkspaceFilesTest, ReadingStaysInsideTheWorkspace) {
  const fs::path r = root();
  write(r / "dir/text.txt", "\xEF\xBB\xBFline\r\n");
  write(r / "empty.txt", "");
  write(r / "binary.bin", std::string("a\0b", 3));
  write(r / "latin1.txt", "caf\xE9");
  write(dir_.path() / "secret.txt", "secret");
  fs::create_symlink(dir_.path() / "secret.txt", r / "escape");

  auto read = read_workspace_file(r, "dir\\text.txt");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->content, "\xEF\xBB\xBFline\r\n");
  EXPECT_TRUE(read_workspace_file(r, "dir/../dir/text.txt"));
  EXPECT_TRUE(read_workspace_file(r, (r / "dir/text.txt").string()));
  EXPECT_EQ(read_workspace_file(r, "empty.txt")->content, "");
  for (const char* outside : {"../secret.txt", "escape"}) {
    EXPECT_EQ(read_workspace_file(r, outside).error(), "path escapes workspace root") << outside;
  }
  EXPECT_EQ(read_workspace_file(r, (dir_.path() / "secret.txt").string()).error(),
            "path escapes workspace root");
  EXPECT_EQ(read_workspace_file(r, "missing.txt").error(), "No such file or directory");
  EXPECT_EQ(read_workspace_file(r, "").error(), "Is a directory");
  for (const char* binary : {"binary.bin", "latin1.txt"}) {
    EXPECT_EQ(read_workspace_file(r, binary).error(),
              "binary files cannot be opened in the text file viewer");
  }
  EXPECT_TRUE(check_text_file_viewable(std::string(kTextFileViewerLimit, 'a')));
  EXPECT_EQ(check_text_file_viewable(std::string(kTextFileViewerLimit + 1, 'a')).error(),
            "file is too large for the text file viewer: 8388609 bytes exceeds 8388608 bytes");

  EXPECT_FALSE(workspace_agents_md_exists(r));
  fs::create_directories(r / "AGENTS.md");
  EXPECT_TRUE(workspace_agents_md_exists(r));
  EXPECT_FALSE(workspace_agents_md_exists(dir_.path() / "gone"));
}

}  // namespace
}  // namespace zazava::workspaces
