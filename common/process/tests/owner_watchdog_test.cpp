#include "common/process/owner_watchdog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/process/child_process.h"
#include "common/process/tests/test_support.h"

namespace zazava::process {
namespace {

using namespace std::chrono_literals;
using testing::helper_path;

TEST(OwnerWatchdogTest, OwnerPidParsing) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> pid;
  };
  for (const auto& c : std::vector<Case>{{"123", 123},
                                         {"  42\t", 42},
                                         {"+7", 7},
                                         {"4294967295", 4294967295u},
                                         {"0", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"abc", std::nullopt},
                                         {"12a", std::nullopt},
                                         {"", std::nullopt},
                                         {"   ", std::nullopt},
                                         {"+", std::nullopt},
                                         {"++1", std::nullopt},
                                         {"4294967296", std::nullopt}}) {
    EXPECT_EQ(parse_owner_pid(c.text), c.pid) << "'" << c.text << "'";
  }
}

TEST(OwnerWatchdogTest, OwnerEnvironmentNamesThisProcess) {
  Environment env;
  set_owner_process_env(env);
  EXPECT_EQ(env.at(kOwnerPidVariable), std::to_string(::getpid()));
  EXPECT_EQ(env.at(kOwnerExeVariable), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(process_image_path(::getpid()), std::filesystem::canonical("/proc/self/exe"));
}

TEST(OwnerWatchdogTest, OwnerIdentityByPidAndExecutable) {
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  testing::TempDir dir;
  auto link = dir.path() / "link-to-self";
  std::filesystem::create_symlink(self, link);
  const auto me = static_cast<std::uint32_t>(::getpid());
  EXPECT_TRUE(is_owner_process_alive(me, std::nullopt));
  EXPECT_TRUE(is_owner_process_alive(me, std::string("  ")));
  EXPECT_TRUE(is_owner_process_alive(me, self));
  EXPECT_TRUE(is_owner_process_alive(me, link.string()));  // same file through a link
  auto dotted =
      std::filesystem::path(self).parent_path() / "." / std::filesystem::path(self).filename();
  EXPECT_TRUE(is_owner_process_alive(me, dotted.string()));
  EXPECT_FALSE(is_owner_process_alive(me, "/bin/false"));  // a reused pid
  EXPECT_FALSE(is_owner_process_alive(0, std::nullopt));
  EXPECT_FALSE(is_owner_process_alive(4194304 + 1, std::nullopt));  // above pid_max
  // pid 1 exists but its executable cannot be read by everyone; either way it is not us.
  EXPECT_FALSE(is_owner_process_alive(1, self));
}

// Starts the helper in its watchdog role with the given owner environment.
ChildProcess start_watchdog_helper(asio::io_context& io, const Environment& owner_env) {
  Environment env = current_environment();
  strip_zazava_variables(env);
  env.insert(owner_env.begin(), owner_env.end());
  SpawnOptions options;
  options.program = helper_path();
  options.args = {"watchdog", "terminal-broker"};
  options.env = env;
  options.stdout_ = Stdio::pipe();
  auto child = spawn_process(io.get_executor(), options);
  EXPECT_TRUE(child) << child.error();
  return std::move(*child);
}

TEST(OwnerWatchdogTest, HelperEndsWithinTwoSecondsOfItsOwner) {
  asio::io_context io;
  SpawnOptions owner_options;
  owner_options.program = helper_path();
  owner_options.args = {"sleep"};
  auto owner = spawn_process(io.get_executor(), owner_options);
  ASSERT_TRUE(owner);
  auto helper = start_watchdog_helper(io, {{kOwnerPidVariable, " +" + std::to_string(owner->pid())},
                                           {kOwnerExeVariable, helper_path()}});
  EXPECT_FALSE(helper.wait_for(2500ms)) << "owner alive: helper must stay";
  owner->send_signal(SIGKILL);
  owner->wait();
  auto status = helper.wait_for(3000ms);  // one 2 s period plus slack
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success()) << status->describe();
}

TEST(OwnerWatchdogTest, ReusedPidWithAnotherExecutableEndsTheHelper) {
  asio::io_context io;
  auto helper = start_watchdog_helper(
      io, {{kOwnerPidVariable, std::to_string(::getpid())}, {kOwnerExeVariable, "/bin/false"}});
  auto status = helper.wait_for(3000ms);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

TEST(OwnerWatchdogTest, InvalidOwnerPidStartsNoWatchdog) {
  asio::io_context io;
  const std::vector<std::string> bad_values{"0", "abc", "", "-5", "99999999999"};
  std::vector<ChildProcess> helpers;
  for (const auto& bad : bad_values) {
    helpers.push_back(start_watchdog_helper(io, {{kOwnerPidVariable, bad}}));
  }
  std::this_thread::sleep_for(2500ms);
  for (std::size_t i = 0; i < helpers.size(); ++i) {
    EXPECT_FALSE(helpers[i].try_wait()) << "'" << bad_values[i] << "' must start no watchdog";
  }
}

}  // namespace
}  // namespace zazava::process
