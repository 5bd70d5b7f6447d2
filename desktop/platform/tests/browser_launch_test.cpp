#include "desktop/platform/browser_launch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zazava::platform {
namespace {

using ::testing::Contains;
using ::testing::Not;

TEST(BrowserLaunchTest, HeadlessOnlyWithoutADisplay) {
  struct Case {
    HeadlessMode mode;
    process::Environment env;
    bool headless;
  };
  for (const auto& c : std::vector<Case>{
           {HeadlessMode::automatic, {}, true},
           {HeadlessMode::automatic, {{"DISPLAY", ""}}, true},
           {HeadlessMode::automatic, {{"DISPLAY", ":99"}}, false},
           {HeadlessMode::automatic, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
           {HeadlessMode::always, {{"DISPLAY", ":99"}}, true},
           {HeadlessMode::never, {}, false},
       }) {
    EXPECT_EQ(should_run_headless(c.mode, c.env), c.headless);
  }
}

TEST(BrowserLaunchTest, ArgumentsForHeadlessAndAppWindows) {
  BrowserLaunchOptions options;
  options.profile_dir = "/data/profile";
  auto headless = chromium_arguments(options, true, std::nullopt, true, /*root=*/false);
  EXPECT_THAT(headless, Contains("--remote-debugging-pipe"));
  EXPECT_THAT(headless, Contains("--user-data-dir=/data/profile"));
  EXPECT_THAT(headless, Contains("--headless"));
  EXPECT_THAT(headless, Not(Contains("--no-sandbox")));
  EXPECT_EQ(headless.back(), kBlankAppPage);
  for (const auto& a : headless)
    EXPECT_FALSE(a.starts_with("--remote-debugging-port")) << a;

  auto hidden = chromium_arguments(options, false, WindowBounds{10, 20, 800, 600}, false, true);
  EXPECT_THAT(hidden, Contains("--no-sandbox"));
  EXPECT_THAT(hidden, Contains("--window-size=800,600"));
  EXPECT_THAT(hidden, Contains("--window-position=-32000,-32000"));
  EXPECT_THAT(hidden, Not(Contains("--headless")));
  EXPECT_EQ(hidden.back(), std::string("--app=") + kBlankAppPage);

  auto shown = chromium_arguments(options, false, WindowBounds{10, 20, 800, 600}, true, false);
  EXPECT_THAT(shown, Contains("--window-position=10,20"));
}

TEST(BrowserLaunchTest, DebuggingPortOnlyWhenConfiguredAndNeverTwice) {
  BrowserLaunchOptions options;
  options.profile_dir = "/p";
  options.remote_debugging_port = 9333;
  EXPECT_THAT(chromium_arguments(options, true, std::nullopt, true, false),
              Contains("--remote-debugging-port=9333"));

  options.extra_args = {"--remote-debugging-port=9444", "--lang=de"};
  auto args = chromium_arguments(options, true, std::nullopt, true, false);
  EXPECT_THAT(args, Not(Contains("--remote-debugging-port=9333")));
  EXPECT_THAT(args, Contains("--remote-debugging-port=9444"));
  // Extra arguments come after ours so that they win.
  auto ours = std::find(args.begin(), args.end(), "--disable-sync");
  auto theirs = std::find(args.begin(), args.end(), "--lang=de");
  EXPECT_LT(ours, theirs);
}

}  // namespace
}  // namespace zazava::platform
