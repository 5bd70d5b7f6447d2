#include "desktop/settings/launch_at_login.h"

#include <gtest/gtest.h>

#include "common/util/atomic_file.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::settings {
namespace {

class LaunchAtLoginTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::Autostart> autostart() const {
    platform::ShellContext context;
    context.paths = platform::resolve_app_paths({{"HOME", root_.path().string()}});
    context.executable = "/opt/zazava/bin/zazava";
    return platform::make_linux_autostart(std::move(context));
  }
  std::filesystem::path entry() const {
    return root_ / ".config" / "autostart" / "ai.zazava.tolmen.desktop";
  }

  zazava::testing::TempFolder root_;
};

TEST_F(LaunchAtLoginTest, SetAnswersWhatTheSessionReportsAfterwards) {
  auto facility = autostart();
  EXPECT_EQ(get_launch_on_startup_enabled(*facility).value(), false);
  EXPECT_EQ(set_launch_on_startup_enabled(*facility, true).value(), true);
  EXPECT_EQ(get_launch_on_startup_enabled(*facility).value(), true);
  // The program itself, with no argument.
  EXPECT_NE(read_file(entry())->find("\nExec=/opt/zazava/bin/zazava\n"), std::string::npos)
      << *read_file(entry());
  EXPECT_EQ(set_launch_on_startup_enabled(*facility, false).value(), false);
  EXPECT_EQ(get_launch_on_startup_enabled(*facility).value(), false);
}

TEST_F(LaunchAtLoginTest, ChangesMadeOutsideTheProgramAreReported) {
  auto facility = autostart();
  ASSERT_TRUE(set_launch_on_startup_enabled(*facility, true));
  const auto original = read_file(entry()).value();
  ASSERT_TRUE(write_file_atomically(entry(), original + "X-GNOME-Autostart-enabled=false\n"));
  EXPECT_EQ(get_launch_on_startup_enabled(*facility).value(), false);
  EXPECT_EQ(set_launch_on_startup_enabled(*facility, true).value(), true);
  std::filesystem::remove(entry());
  EXPECT_EQ(get_launch_on_startup_enabled(*facility).value(), false);
}

TEST_F(LaunchAtLoginTest, AFailureOfTheSessionIsTheCommandsError) {
  // The autostart folder's place is taken by a file.
  std::filesystem::create_directories(root_ / ".config");
  ASSERT_TRUE(write_file_atomically(root_ / ".config" / "autostart", "not a folder"));
  auto facility = autostart();
  const auto set = set_launch_on_startup_enabled(*facility, true);
  ASSERT_FALSE(set);
  EXPECT_TRUE(set.error().starts_with("failed to create ")) << set.error();
}

}  // namespace
}  // namespace zazava::settings
