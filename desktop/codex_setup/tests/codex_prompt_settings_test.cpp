#include "desktop/codex_setup/codex_prompt_settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/util/tests/file_size_limit.h"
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

class PromptSettingsTest : public ::testing::Test {
 protected:
  CodexEnvironment env(process::Environment extra = {}) const {
    extra["CODEX_HOME"] = home_.string();
    return environment(std::move(extra));
  }
  std::vector<fs::path> backups() const {
    std::vector<fs::path> found;
    if (!fs::exists(home_)) return found;
    for (const auto& entry : fs::directory_iterator(home_)) {
      if (entry.path().filename().string().starts_with("AGENTS.md.zazava-backup-")) {
        found.push_back(entry.path());
      }
    }
    // The plain name first, then "-1", "-2", ... (by length, then bytes).
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
      return std::pair(a.native().size(), a.native()) < std::pair(b.native().size(), b.native());
    });
    return found;
  }

  TempDir dir_;
  fs::path home_ = dir_.path() / "nested/codex-home";
  PromptSettingsPlaces places_;  // no resource folder, working folder or executable
};

TEST_F(PromptSettingsTest, StateWithoutAFileAndWithTheBuiltInTexts) {
  auto state = get_codex_prompt_settings_state(places_, env());
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(state->codex_home, home_.string());
  EXPECT_EQ(state->global_agents_path, (home_ / "AGENTS.md").string());
  EXPECT_EQ(state->global_agents_content, "");
  EXPECT_FALSE(state->base_instructions_source_path);
  EXPECT_EQ(state->base_instructions_default_content.size(), 20'903u);
  EXPECT_TRUE(state->base_instructions_default_content.starts_with("You are a coding agent"));
  EXPECT_TRUE(state->developer_instructions_default_content.starts_with(
      "You are running inside Zazava, a desktop Codex workspace"));
  EXPECT_TRUE(state->developer_instructions_default_content.ends_with(
      "do not place HTML in diagram labels."));
  EXPECT_TRUE(state->developer_instructions_platform_content.ends_with(
      "without confirming it did not take effect."));
  EXPECT_EQ(json::to_json(*state).substr(0, 13), R"({"codexHome":)");
}

TEST_F(PromptSettingsTest, SavingBacksUpChangedTextOnly) {
  LogCapture log("zazava_lib::codex_prompt_settings");
  // The first save creates the home and makes no backup.
  auto first = save_codex_global_agents("line one\r\n\r\n\r\n", places_, env());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->global_agents_content, "line one\r\n\r\n\r\n");
  EXPECT_TRUE(backups().empty());

  // The same text again: rewritten, no backup, no log line.
  ASSERT_TRUE(save_codex_global_agents("line one\r\n\r\n\r\n", places_, env()));
  EXPECT_TRUE(backups().empty());
  EXPECT_TRUE(log.lines().empty());

  // Two changes in a row: the plain stamp, then "-1" (unless the second
  // ticked over, in which case both are plain).
  ASSERT_TRUE(save_codex_global_agents("two", places_, env()));
  ASSERT_TRUE(save_codex_global_agents("", places_, env()));
  auto made = backups();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(read_file_text(made[0]), "line one\r\n\r\n\r\n");
  EXPECT_EQ(read_file_text(made[1]), "two");
  const std::string first_name = made[0].filename().string();
  EXPECT_EQ(first_name.size(), std::string("AGENTS.md.zazava-backup-").size() + 14 + 4);
  // Within one second the second name gets "-1"; across a second tick it
  // has a stamp of its own.
  EXPECT_TRUE(made[1].filename().string() ==
                  first_name.substr(0, first_name.size() - 4) + "-1.bak" ||
              made[1].filename().string().size() == first_name.size())
      << made[1];
  // An empty text leaves an empty file, not no file.
  EXPECT_TRUE(fs::exists(home_ / "AGENTS.md"));
  EXPECT_EQ(fs::file_size(home_ / "AGENTS.md"), 0u);
  EXPECT_TRUE(
      log.contains("[codex-prompt-settings] backed up " + (home_ / "AGENTS.md").string() + " to "));
}

// A FIFO under the name would wait for a writer forever.
TEST_F(PromptSettingsTest, AFifoIsNeitherReadNorReplaced) {
  fs::create_directories(home_);
  ASSERT_EQ(::mkfifo((home_ / "AGENTS.md").c_str(), 0600), 0);
  auto state = get_codex_prompt_settings_state(places_, env());
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(),
            "failed to read " + (home_ / "AGENTS.md").string() + ": not a regular file");
  auto saved = save_codex_global_agents("new", places_, env());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(fs::is_fifo(home_ / "AGENTS.md"));
}

TEST_F(PromptSettingsTest, AFileThatIsNotUtf8IsNeitherReadNorOverwritten) {
  write_file(home_ / "AGENTS.md", "\xff\xfe bad");
  auto state = get_codex_prompt_settings_state(places_, env());
  ASSERT_FALSE(state);
  EXPECT_TRUE(state.error().starts_with("failed to read " + (home_ / "AGENTS.md").string() + ": "));
  auto saved = save_codex_global_agents("new", places_, env());
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("failed to read " + (home_ / "AGENTS.md").string() +
                                        " before backup: "))
      << saved.error();
  EXPECT_EQ(read_file_text(home_ / "AGENTS.md"), "\xff\xfe bad");
  EXPECT_TRUE(backups().empty());
}

// A save that cannot be written whole (a full disk, a size limit) leaves
// the instructions the agent reads as they were, with no half-written file.
TEST_F(PromptSettingsTest, AFailedSaveLeavesTheOldInstructions) {
  write_file(home_ / "AGENTS.md", "keep me");
  fs::permissions(home_ / "AGENTS.md",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    zazava::testing::FileSizeLimit limit(64);
    auto saved = save_codex_global_agents(std::string(8192, 'x'), places_, env());
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("failed to write " + (home_ / "AGENTS.md").string()))
        << saved.error();
  }
  EXPECT_EQ(read_file_text(home_ / "AGENTS.md"), "keep me");
  for (const auto& entry : fs::directory_iterator(home_)) {
    const auto name = entry.path().filename().string();
    EXPECT_TRUE(name == "AGENTS.md" || name.starts_with("AGENTS.md.zazava-backup-")) << name;
  }
  // A save that succeeds keeps the mode the user gave the file.
  ASSERT_TRUE(save_codex_global_agents("new", places_, env()));
  EXPECT_EQ(read_file_text(home_ / "AGENTS.md"), "new");
  EXPECT_EQ(fs::status(home_ / "AGENTS.md").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PromptSettingsTest, BaseInstructionsFromTheFirstNonBlankCheckout) {
  const fs::path blank = dir_.path() / "blank-checkout";
  write_file(blank / kBaseInstructionsRelativePath, "  \n\t");
  const fs::path resources = dir_.path() / "resources";
  write_file(resources / kBaseInstructionsRelativePath, "from resources\n");
  places_.resource_dir = resources;
  auto [path, text] = resolve_base_instructions_source(
      places_, env({{"ZAZAVA_CODEX_SOURCE_ROOT", blank.string()}}));
  EXPECT_EQ(path, (resources / kBaseInstructionsRelativePath).string());
  EXPECT_EQ(text, "from resources\n");

  // The working folder's sibling checkout comes before the folder itself.
  places_.resource_dir.reset();
  places_.working_dir = dir_.path() / "work";
  write_file(dir_.path() / "codex" / kBaseInstructionsRelativePath, "sibling\n");
  write_file(dir_.path() / "work" / kBaseInstructionsRelativePath, "itself\n");
  EXPECT_EQ(resolve_base_instructions_source(places_, env()).second, "sibling\n");
}

TEST(PromptSettingsHomeTest, NoHomeIsTheLocatorsError) {
  auto state = get_codex_prompt_settings_state({}, environment({}));
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), "failed to resolve CODEX_HOME or user home for built-in skills");
}

}  // namespace
}  // namespace zazava::codex_setup
