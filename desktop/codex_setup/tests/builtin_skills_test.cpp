#include "desktop/codex_setup/builtin_skills.h"

#include <gtest/gtest.h>

#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::codex_setup {
namespace {

namespace fs = std::filesystem;
using testing::environment;
using testing::LogCapture;
using testing::read_file_text;
using testing::write_file;
using zazava::testing::TempDir;

// A resource folder with shipped skills and an agent home, both temporary.
class BuiltinSkillsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = dir_.path() / "app";
    home_ = dir_.path() / "codex-home";
    paths_.resource_dir = resources_;
    paths_.app_data_dir = dir_.path() / "data";
    paths_.executable = resources_ / "zazava";
    ship("browser", {{"SKILL.md", "# Browser\n"}, {"scripts/run.sh", "echo run\n"}});
    ship("git-helper", {{"SKILL.md", "# Git\n"}});
  }

  void ship(const std::string& id, std::vector<std::pair<std::string, std::string>> files,
            const std::string& root = "skills") {
    for (const auto& [name, content] : files)
      write_file(resources_ / root / id / name, content);
  }

  CodexEnvironment env(process::Environment extra = {}) const {
    extra["CODEX_HOME"] = home_.string();
    return environment(std::move(extra));
  }

  std::expected<BuiltinSkillSyncReport, std::string> sync(process::Environment extra = {}) {
    return install_builtin_skills(paths_, env(std::move(extra)));
  }

  static std::vector<std::string> statuses(const BuiltinSkillSyncReport& report) {
    std::vector<std::string> out;
    for (const auto& item : report.items)
      out.push_back(item.skill + ":" + item.status);
    return out;
  }

  TempDir dir_;
  fs::path resources_;
  fs::path home_;
  BuiltinSkillPaths paths_;
};

TEST_F(BuiltinSkillsTest, InstallsWithMarkersThenRerunsAsANoOp) {
  auto first = sync();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(statuses(*first),
            (std::vector<std::string>{"browser:installed", "git-helper:installed"}));
  EXPECT_EQ(first->installed, 2u);
  EXPECT_EQ(first->source_roots, std::vector<std::string>{(resources_ / "skills").string()});
  EXPECT_EQ(first->codex_home, home_.string());
  EXPECT_EQ(read_file_text(home_ / "skills/browser/scripts/run.sh"), "echo run\n");

  auto marker = json::from_json<ManagedSkillMarker>(
      read_file_text(home_ / "skills/browser" / kManagedSkillMarkerFile));
  ASSERT_TRUE(marker) << marker.error();
  EXPECT_EQ(marker->managed_by, "Zazava");
  EXPECT_EQ(marker->schema_version, 1u);
  EXPECT_EQ(marker->skill_id, "browser");
  EXPECT_EQ(marker->fingerprint, *compute_skill_fingerprint(resources_ / "skills/browser"));
  EXPECT_EQ(marker->source, (resources_ / "skills/browser").string());

  const std::string runtime = read_file_text(home_ / "skills/browser" / kManagedSkillRuntimeFile);
  EXPECT_TRUE(
      runtime.starts_with("{\n  \"managedBy\": \"Zazava\",\n  \"schemaVersion\": 1,\n"
                          "  \"skillId\": \"browser\",\n"))
      << runtime;
  EXPECT_NE(runtime.find("  \"devtoolsRoots\": [\n    \"" +
                         (resources_ / "zazava-devtools").string() + "\",\n    \"" +
                         (resources_ / "resources/zazava-devtools").string() + "\"\n  ],"),
            std::string::npos)
      << runtime;
  EXPECT_TRUE(runtime.ends_with("]\n}\n"));

  const auto before = fs::last_write_time(home_ / "skills/browser" / kManagedSkillMarkerFile);
  auto second = sync();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(statuses(*second), (std::vector<std::string>{"browser:current", "git-helper:current"}));
  EXPECT_EQ(second->current, 2u);
  EXPECT_EQ(fs::last_write_time(home_ / "skills/browser" / kManagedSkillMarkerFile), before);
}

TEST_F(BuiltinSkillsTest, UserFoldersAreKeptAndManagedOnesFollowTheShippedFiles) {
  // A folder the user made under a shipped id.
  write_file(home_ / "skills/git-helper/SKILL.md", "# mine\n");
  ASSERT_TRUE(sync());
  LogCapture log("zazava_lib::builtin_skills");
  auto rerun = sync();
  ASSERT_TRUE(rerun);
  EXPECT_EQ(statuses(*rerun),
            (std::vector<std::string>{"browser:current", "git-helper:skipped-protected"}));
  EXPECT_EQ(read_file_text(home_ / "skills/git-helper/SKILL.md"), "# mine\n");
  EXPECT_FALSE(fs::exists(home_ / "skills/git-helper" / kManagedSkillRuntimeFile));
  EXPECT_TRUE(log.contains("target exists but is not Zazava-managed; skip skill=git-helper"));

  // Changes inside a managed copy survive while the shipped files stay...
  write_file(home_ / "skills/browser/notes.md", "user notes\n");
  fs::remove(home_ / "skills/browser/scripts/run.sh");
  EXPECT_EQ(statuses(*sync())[0], "browser:current");
  EXPECT_TRUE(fs::exists(home_ / "skills/browser/notes.md"));
  // ...and go when they change: the whole folder is replaced.
  write_file(resources_ / "skills/browser/SKILL.md", "# Browser v2\n");
  auto updated = sync();
  ASSERT_TRUE(updated);
  EXPECT_EQ(statuses(*updated)[0], "browser:updated");
  EXPECT_FALSE(fs::exists(home_ / "skills/browser/notes.md"));
  EXPECT_TRUE(fs::exists(home_ / "skills/browser/scripts/run.sh"));
}

TEST_F(BuiltinSkillsTest, MarkersThatDoNotNameThisSkillProtectTheFolder) {
  ASSERT_TRUE(sync());
  const fs::path marker = home_ / "skills/browser" / kManagedSkillMarkerFile;
  const std::string good = read_file_text(marker);
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::vector<std::string> bad_markers = {
      with("\"Zazava\"", "\"zazava\""),
      with("\"schemaVersion\": 1", "\"schemaVersion\": 2"),
      with("\"skillId\": \"browser\"", "\"skillId\": \"git-helper\""),
      with(",\n  \"updatedAt\"", ",\n  \"other\""),
      with("{\n", "{\n  \"skillId\": \"browser\",\n"),
      good + "trailing",
  };
  for (const auto& text : bad_markers) {
    write_file(marker, text);
    auto report = sync();
    ASSERT_TRUE(report);
    EXPECT_EQ(statuses(*report)[0], "browser:skipped-protected") << text;
  }
  write_file(marker, with("{\n", "{\n  \"extra\": [1],\n"));
  EXPECT_EQ(statuses(*sync())[0], "browser:current");
}

TEST_F(BuiltinSkillsTest, RuntimeFileFollowsTheDevtoolsVariables) {
  ASSERT_TRUE(sync());
  auto changed = sync({{"ZAZAVA_DEVTOOLS_NODE", "  /opt/node dir/node  "}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(statuses(*changed),
            (std::vector<std::string>{"browser:runtime-updated", "git-helper:runtime-updated"}));
  EXPECT_EQ(changed->updated, 2u);
  auto runtime = json::from_json<ManagedSkillRuntime>(
      read_file_text(home_ / "skills/browser" / kManagedSkillRuntimeFile));
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->node_candidates.front(), "/opt/node dir/node");
  EXPECT_EQ(statuses(*sync({{"ZAZAVA_DEVTOOLS_NODE", "  /opt/node dir/node  "}}))[0],
            "browser:current");
  // Blank adds nothing: back to the earlier text.
  EXPECT_EQ(statuses(*sync({{"ZAZAVA_DEVTOOLS_NODE", "   "}}))[0], "browser:runtime-updated");
}

TEST_F(BuiltinSkillsTest, SourceRulesIdsRootsAndLinks) {
  LogCapture log("zazava_lib::builtin_skills");
  ship("has space", {{"SKILL.md", "x"}});
  ship(".hidden", {{"SKILL.md", "x"}});
  ship("no-skill-file", {{"README.md", "x"}});
  write_file(resources_ / "skills/plain-file", "x");
  // The same id under the second root loses to the first.
  ship("browser", {{"SKILL.md", "# other\n"}}, "resources/skills");
  ship("second-root-only", {{"SKILL.md", "x"}}, "resources/skills");
  // Links inside a skill are left out of fingerprint and copy.
  fs::create_symlink("/etc/hostname", resources_ / "skills/browser/linked-file");
  fs::create_directories(dir_.path() / "elsewhere");
  write_file(dir_.path() / "elsewhere/SKILL.md", "# linked skill\n");
  fs::create_directory_symlink(dir_.path() / "elsewhere", resources_ / "skills/linked-skill");

  auto report = sync();
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(statuses(*report), (std::vector<std::string>{
                                   ".hidden:installed", "browser:installed", "git-helper:installed",
                                   "linked-skill:installed", "second-root-only:installed"}));
  EXPECT_EQ(report->items[1].source, (resources_ / "skills/browser").string());
  EXPECT_TRUE(log.contains("skip unsafe skill id `has space`"));
  EXPECT_FALSE(fs::exists(home_ / "skills/browser/linked-file"));
  EXPECT_EQ(read_file_text(home_ / "skills/linked-skill/SKILL.md"), "# linked skill\n");
}

TEST_F(BuiltinSkillsTest, NoRootsAndNoHome) {
  paths_.resource_dir = dir_.path() / "empty";
  auto report = sync();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->items.empty());
  EXPECT_FALSE(fs::exists(home_ / "skills"));

  auto no_home = install_builtin_skills(paths_, environment({}));
  ASSERT_FALSE(no_home);
  EXPECT_EQ(no_home.error(), "failed to resolve CODEX_HOME or user home for built-in skills");
}

TEST_F(BuiltinSkillsTest, AFailureEndsTheRunAndKeepsWhatWasDone) {
  ship("zz-last", {{"SKILL.md", "x"}});
  fs::create_directories(home_ / "skills");
  // A dangling link at the second target: nothing "exists" there, and the
  // copy cannot create the folder through it.
  fs::create_symlink(dir_.path() / "missing/target", home_ / "skills/git-helper");
  auto report = sync();
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().starts_with("failed to create skill directory `" +
                                         (home_ / "skills/git-helper").string() + "`"))
      << report.error();
  EXPECT_TRUE(fs::exists(home_ / "skills/browser" / kManagedSkillMarkerFile));
  EXPECT_FALSE(fs::exists(home_ / "skills/zz-last"));
}

TEST(SkillFingerprintTest, HashesRelativePathsAndContents) {
  TempDir dir;
  write_file(dir.path() / "a/SKILL.md", "same");
  write_file(dir.path() / "b/OTHER.md", "same");
  write_file(dir.path() / "c/SKILL.md", "");
  write_file(dir.path() / "d/SKILL.md", "");
  write_file(dir.path() / "d/empty.txt", "");
  // A moved file changes the fingerprint; an empty file still counts.
  EXPECT_NE(*compute_skill_fingerprint(dir.path() / "a"),
            *compute_skill_fingerprint(dir.path() / "b"));
  EXPECT_NE(*compute_skill_fingerprint(dir.path() / "c"),
            *compute_skill_fingerprint(dir.path() / "d"));
  // MD5 of "SKILL.md" 0x00 "same" 0xFF.
  EXPECT_EQ(*compute_skill_fingerprint(dir.path() / "a"), "f1e72e5b87aafd75959f753d5936153d");
  EXPECT_TRUE(is_valid_skill_id(".a..b"));
  EXPECT_FALSE(is_valid_skill_id(".."));
  EXPECT_FALSE(is_valid_skill_id("é"));
}

}  // namespace
}  // namespace zazava::codex_setup
