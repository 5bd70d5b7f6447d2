#include "common/process/runtime_job.h"

#include "common/process/job_cgroup.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <fstream>
#include <random>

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
// job's group) soon after.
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
  EXPECT_TRUE(eventually([&] { return process_ended(child) && process_ended(grandchild); }, 15s));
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
  ASSERT_TRUE(eventually([&] { return parent_of(grandchild) == ::getpid(); }, 15s));
  ::kill(grandchild, SIGKILL);
  // The reaper thread removes the zombie: the pid disappears entirely.
  EXPECT_TRUE(eventually(
      [&] { return !std::filesystem::exists("/proc/" + std::to_string(grandchild)); }, 15s));
}

// The command line of any process on the machine, or "" once it is gone:
// other tests' processes end while the scan runs, and a read of a vanished
// process fails with ESRCH (which a stream buffer would throw).
std::string read_proc_cmdline(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      text.clear();
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Pids of live processes running exactly `sleep ARG`.
std::vector<pid_t> sleeps_running(const std::string& arg) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  while (dirent* entry = ::readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    const std::string cmdline = read_proc_cmdline(pid);
    if (cmdline.ends_with("sleep" + std::string(1, '\0') + arg + std::string(1, '\0')) &&
        !process_ended(pid)) {
      found.push_back(pid);
    }
  }
  ::closedir(proc);
  return found;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Whatever way the owner or the child ends, nothing the child started is
// left: not in a session of its own, not under nohup, not after a double
// fork, not in the child's own group. The owner's ending signals stand for
// kill -9 and for a clean stop; the child's endings show that the owner
// still sees the child's own status through the supervisor.
TEST(RuntimeJobTest, SupervisedChildLeavesNoDescendantBehind) {
  struct Case {
    const char* action;
    int owner_signal;          // sent to the owner; 0 = the owner stays
    const char* child_status;  // what the owner saw of the child
  };
  const Case cases[] = {
      {"wait", SIGKILL, nullptr},      {"wait", SIGTERM, nullptr}, {"drop", 0, "signal 9 (Killed)"},
      {"terminate", 0, "exit code 7"}, {"exit", 0, "exit code 3"},
  };
  // Whether this machine lets us make a cgroup v2 of our own; the
  // supervisors then put their child in one.
  const bool cgroups_allowed = [] {
    auto probe = JobCgroup::create();
    if (probe) probe->remove();
    return probe.has_value();
  }();
  std::mt19937 random(std::random_device{}());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " signal " + std::to_string(c.owner_signal));
    testing::TempDir dir;
    auto ready = dir.path() / "ready";
    const std::string marker = "1000." + std::to_string(100000 + random() % 900000);
    asio::io_context io;
    SpawnOptions options;
    options.program = helper_path();
    options.args = {"supervised-tree", ready.string(), marker, c.action};
    auto owner = spawn_process(io.get_executor(), options);
    ASSERT_TRUE(owner) << owner.error();
    ASSERT_TRUE(eventually(
        [&] {
          return std::filesystem::exists(ready) && std::filesystem::exists(ready.string() + ".pid");
        },
        10s));
    // The owner knows the program by its own pid, not by its supervisor's.
    EXPECT_EQ(std::stoi(read_file(ready)), std::stoi(read_file(ready.string() + ".pid")));
    if (std::string(c.action) != "exit") {
      ASSERT_TRUE(eventually(
          [&] {
            for (char n : {'1', '2', '3', '4'})
              if (sleeps_running(marker + n).size() != 1) return false;
            return true;
          },
          15s));
    }
    const pid_t program = std::stoi(read_file(ready));
    std::optional<std::string> job_cgroup;
    if (cgroups_allowed && std::string(c.action) != "exit") {
      job_cgroup = cgroup_v2_path_of(program);
      ASSERT_TRUE(job_cgroup);
      EXPECT_TRUE(job_cgroup->contains("/zazava-job-")) << *job_cgroup;
      EXPECT_EQ(cgroup_v2_path_of(sleeps_running(marker + "1").at(0)), job_cgroup);
    }
    std::ofstream(ready.string() + ".go") << "go";

    if (c.owner_signal != 0) {
      owner->send_signal(c.owner_signal);
      owner->wait();
    } else {
      auto status = ready.string() + ".status";
      ASSERT_TRUE(eventually([&] { return std::filesystem::exists(status); }, 15s));
      EXPECT_EQ(read_file(status), c.child_status);
    }
    EXPECT_TRUE(eventually(
        [&] {
          for (char n : {'1', '2', '3', '4'})
            if (!sleeps_running(marker + n).empty()) return false;
          return true;
        },
        15s));
    if (job_cgroup) {
      // The supervisor removes its cgroup once the members are gone.
      EXPECT_TRUE(eventually(
          [&] { return !std::filesystem::exists(*cgroup_v2_mount() + *job_cgroup); }, 15s));
    }
    owner->send_signal(SIGKILL);
    owner->wait();
    for (char n : {'1', '2', '3', '4'})
      for (pid_t left : sleeps_running(marker + n))
        ::kill(left, SIGKILL);
  }
}

}  // namespace
}  // namespace zazava::process
