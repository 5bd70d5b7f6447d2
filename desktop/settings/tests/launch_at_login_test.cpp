#include "desktop/settings/launch_at_login.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "common/util/atomic_file.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::settings {
namespace {

class LaunchAtLoginTest : public ::testing::Test {
 protected:
  std::filesystem::path entry() const { return root_ / "config" / "autostart" / "app.desktop"; }

  zazava::testing::TempFolder root_;
};

TEST_F(LaunchAtLoginTest, SetAnswersWhatTheSessionReportsAfterwards) {
  XdgAutostart facility(entry(), "/opt/zazava/bin/zazava");
  EXPECT_EQ(get_launch_on_startup_enabled(facility).value(), false);

  EXPECT_EQ(set_launch_on_startup_enabled(facility, true).value(), true);
  EXPECT_EQ(get_launch_on_startup_enabled(facility).value(), true);
  const auto text = read_file(entry()).value();
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  // The program itself, with no argument.
  EXPECT_NE(text.find("\nExec=\"/opt/zazava/bin/zazava\"\n"), std::string::npos) << text;

  EXPECT_EQ(set_launch_on_startup_enabled(facility, false).value(), false);
  EXPECT_FALSE(std::filesystem::exists(entry()));
  // Disabling what is not registered is no error.
  EXPECT_EQ(set_launch_on_startup_enabled(facility, false).value(), false);
}

TEST_F(LaunchAtLoginTest, ExecutablePathsAreQuotedForTheExecKey) {
  XdgAutostart facility(entry(), "/opt/Za zava/\"bin\"/$x`y\\z%1");
  ASSERT_TRUE(facility.enable());
  // Exec quoting escapes " ` $ \ and doubles %; the string escape then
  // doubles every backslash.
  EXPECT_NE(read_file(entry())->find(R"(Exec="/opt/Za zava/\\"bin\\"/\\$x\\`y\\\\z%%1")"),
            std::string::npos)
      << *read_file(entry());
}

TEST_F(LaunchAtLoginTest, ChangesMadeOutsideTheProgramAreReported) {
  XdgAutostart facility(entry(), "/usr/bin/zazava");
  ASSERT_TRUE(facility.enable());
  const auto original = read_file(entry()).value();

  // The session's own settings switch an entry off in these two ways.
  for (const auto* edit : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
    ASSERT_TRUE(write_file_atomically(
        entry(), "[Desktop Entry]\nExec=/usr/bin/zazava\n" + std::string(edit)));
    EXPECT_EQ(get_launch_on_startup_enabled(facility).value(), false) << edit;
  }
  // The same key in another group says nothing about the entry.
  ASSERT_TRUE(write_file_atomically(
      entry(), "[Desktop Entry]\nExec=/usr/bin/zazava\n[Desktop Action x]\nHidden=true\n"));
  EXPECT_EQ(get_launch_on_startup_enabled(facility).value(), true);

  // Enabling again replaces the switched-off entry.
  ASSERT_TRUE(write_file_atomically(entry(), original + "Hidden=true\n"));
  EXPECT_EQ(set_launch_on_startup_enabled(facility, true).value(), true);

  std::filesystem::remove(entry());
  EXPECT_EQ(get_launch_on_startup_enabled(facility).value(), false);
}

TEST_F(LaunchAtLoginTest, AFailureOfTheSessionIsTheCommandsError) {
  // The autostart folder's place is taken by a file.
  std::filesystem::create_directories(root_ / "config");
  ASSERT_TRUE(write_file_atomically(root_ / "config" / "autostart", "not a folder"));
  XdgAutostart facility(entry(), "/usr/bin/zazava");
  const auto set = set_launch_on_startup_enabled(facility, true);
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().starts_with("failed to create ")) << set.error();
}

TEST_F(LaunchAtLoginTest, TheProgramsEntryLivesInTheXdgConfigHome) {
  ::setenv("XDG_CONFIG_HOME", root_.path().c_str(), 1);
  const auto facility = XdgAutostart::for_current_program();
  ASSERT_TRUE(facility) << facility.error();
  EXPECT_EQ(facility->entry_path(), root_ / "autostart" / "ai.zazava.tolmen.desktop");
}

}  // namespace
}  // namespace zazava::settings
