#include "common/process/runtime_job.h"

#include "common/log/log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace zazava::process {

namespace {

// The log target that start-up diagnostics look for.
constexpr std::string_view kJobLogTarget = "zazava_lib::process_utils::windows_job";
constexpr auto kOrphanReapInterval = std::chrono::milliseconds(500);

std::atomic<bool> supervisor_enabled{false};

struct JobOutcome {
  pid_t group = -1;
  std::string failure;  // empty on success
};

[[noreturn]] void run_keeper(int read_fd) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_NAME, "zazava-job", 0, 0, 0);
  // Terminal signals go to the desktop, which shuts its children down in
  // order; the keeper only acts when the desktop is gone.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    ::sigaction(sig, &ignore, nullptr);
  }
  sigset_t empty;
  ::sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
  }
  ::dup2(read_fd, 3);
  ::syscall(SYS_close_range, 4, ~0U, 0);
  char byte;
  while (true) {
    ssize_t n = ::read(3, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) continue;  // nothing is ever written; ignore
    break;
  }
  // The desktop is gone: end every member of the job, ourselves last.
  ::kill(-::getpid(), SIGKILL);
  ::_exit(0);
}

void orphan_reaper_loop() {
  while (true) {
    std::this_thread::sleep_for(kOrphanReapInterval);
    reap_orphans();
  }
}

JobOutcome create_runtime_job() {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    return {-1, fmt::format("failed to create runtime job: subreaper: {}", std::strerror(errno))};
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return {-1, fmt::format("failed to create runtime job: pipe: {}", std::strerror(errno))};
  }
  pid_t keeper = ::fork();
  if (keeper < 0) {
    int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {-1, fmt::format("failed to create runtime job: fork: {}", std::strerror(err))};
  }
  if (keeper == 0) run_keeper(fds[0]);
  // Set the group from this side too, so that it exists before the first
  // child tries to join it.
  ::setpgid(keeper, keeper);
  ::close(fds[0]);
  // fds[1] stays open (close-on-exec) for the life of this process image;
  // its closing is the job's end.
  mark_owned_child(keeper);
  std::thread(orphan_reaper_loop).detach();
  return {keeper, {}};
}

const JobOutcome& job_outcome() {
  static const JobOutcome outcome = create_runtime_job();
  return outcome;
}

std::vector<pid_t> list_own_children() {
  std::vector<pid_t> children;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(fmt::format("/proc/self/task/{}/children", entry->d_name));
    pid_t pid;
    while (in >> pid)
      children.push_back(pid);
  }
  ::closedir(tasks);
  return children;
}

}  // namespace

void init_runtime_job(std::string_view label) {
  const JobOutcome& outcome = job_outcome();
  if (outcome.failure.empty()) {
    log::logger(kJobLogTarget)->info("[zazava lifecycle] initialized runtime job label={}", label);
  } else {
    log::logger(kJobLogTarget)
        ->warn("[zazava lifecycle] failed to initialize runtime job label={}: {}", label,
               outcome.failure);
  }
}

std::expected<pid_t, std::string> runtime_job_process_group() {
  const JobOutcome& outcome = job_outcome();
  if (!outcome.failure.empty()) return std::unexpected(outcome.failure);
  return outcome.group;
}

void enable_runtime_job_supervisor() {
  supervisor_enabled = true;
}

void place_in_runtime_job(SpawnOptions& options) {
  options.parent_death_signal = SIGKILL;
  if (supervisor_enabled) {
    // Out of the keeper's group: the keeper's SIGKILL would end the
    // supervisor before it could end the tree.
    options.supervised = true;
    options.group = ProcessGroup::new_group();
    return;
  }
  if (auto group = runtime_job_process_group()) options.group = ProcessGroup::join(*group);
}

std::expected<void, std::string> assign_process_to_runtime_job(const ChildProcess& child,
                                                               std::string_view display_name) {
  auto group = runtime_job_process_group();
  if (!group) return std::unexpected(group.error());
  if (child.pid() <= 0) {
    return std::unexpected(
        fmt::format("cannot assign {} to runtime job: process id unavailable", display_name));
  }
  if (child.supervised()) return {};
  pid_t actual = ::getpgid(child.pid());
  if (actual != *group) {
    return std::unexpected(
        fmt::format("failed to assign {} pid={} to runtime job: it was not spawned into the "
                    "job's process group",
                    display_name, child.pid()));
  }
  return {};
}

void reap_orphans() {
  for (pid_t pid : list_own_children()) {
    if (is_owned_child(pid)) continue;
    int status;
    ::waitpid(pid, &status, WNOHANG);
  }
}

}  // namespace zazava::process
