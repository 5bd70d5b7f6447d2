#include "common/process/runtime_job.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <fstream>

#include "common/process/tests/test_support.h"

namespace zazava::process {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::helper_path;
using testing::process_ended;

std::pair<pid_t, pid_t> read_pid_pair(const std::filesystem::path& file) {
  pid_t a = 0, b = 0;
  std::ifstream(file) >> a >> b;
  return {a, b};
}

pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  char state;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// The whole chain the desktop relies on: kill -9 of a process that made a
// job ends its child (death signal) and its grandchild (the keeper kills the
// job's group) within about two seconds.
TEST(RuntimeJobTest, KillingTheOwnerEndsChildrenAndGrandchildren) {
  testing::TempDir dir;
  auto pid_file = dir.path() / "pids";
  asio::io_context io;
  SpawnOptions options;
  options.program = helper_path();
  options.args = {"job-parent", pid_file.string()};
  options.stderr_ = Stdio::inherit();
  auto parent = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(parent) << parent.error();
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pid_file); }, 10s));
  auto [child, grandchild] = read_pid_pair(pid_file);
  ASSERT_GT(child, 0);
  ASSERT_GT(grandchild, 0);
  EXPECT_FALSE(process_ended(child));
  EXPECT_FALSE(process_ended(grandchild));
  EXPECT_EQ(::getpgid(child), ::getpgid(grandchild));
  EXPECT_NE(::getpgid(child), parent->pid());

  parent->send_signal(SIGKILL);
  parent->wait();
  EXPECT_TRUE(
      eventually([&] { return process_ended(child) && process_ended(grandchild); }, 2500ms));
}

TEST(RuntimeJobTest, MembershipIsDecidedAtSpawn) {
  init_runtime_job("test");
  init_runtime_job("test again");  // kept outcome, no second keeper
  auto group = runtime_job_process_group();
  ASSERT_TRUE(group) << group.error();
  EXPECT_EQ(*runtime_job_process_group(), *group);
  int is_subreaper = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &is_subreaper);
  EXPECT_EQ(is_subreaper, 1);

  asio::io_context io;
  SpawnOptions options;
  options.program = helper_path();
  options.args = {"sleep"};
  place_in_runtime_job(options);
  EXPECT_EQ(options.parent_death_signal, SIGKILL);
  auto member = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(member);
  EXPECT_TRUE(assign_process_to_runtime_job(*member, "member"));
  EXPECT_EQ(::getpgid(member->pid()), *group);

  options.group = ProcessGroup::new_group();
  auto outsider = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(outsider);
  auto refused = assign_process_to_runtime_job(*outsider, "outsider");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "failed to assign outsider pid=" + std::to_string(outsider->pid()) +
                                 " to runtime job: it was not spawned into the job's process "
                                 "group");
}

TEST(RuntimeJobTest, OrphansRehomedToUsAreReaped) {
  init_runtime_job("orphans");
  testing::TempDir dir;
  auto pid_file = dir.path() / "pids";
  asio::io_context io;
  SpawnOptions options;
  options.program = helper_path();
  options.args = {"spawn-grandchild", pid_file.string()};
  auto child = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(child);
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pid_file); }, 10s));
  pid_t grandchild = read_pid_pair(pid_file).second;

  child->send_signal(SIGKILL);
  child->wait();
  // As a subreaper we inherit the grandchild instead of init.
  ASSERT_TRUE(eventually([&] { return parent_of(grandchild) == ::getpid(); }, 2s));
  ::kill(grandchild, SIGKILL);
  // The reaper thread removes the zombie: the pid disappears entirely.
  EXPECT_TRUE(eventually(
      [&] { return !std::filesystem::exists("/proc/" + std::to_string(grandchild)); }, 3s));
}

}  // namespace
}  // namespace zazava::process
