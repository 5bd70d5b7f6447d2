#include "common/process/job_supervisor.h"

#include "common/process/job_cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace zazava::process {

namespace {

// Signals the owner may send that belong to the child. SIGKILL cannot be
// caught: the owner sends job_supervisor_kill_signal() instead.
constexpr int kForwardedSignals[] = {SIGTERM, SIGINT,  SIGHUP,   SIGQUIT,
                                     SIGUSR1, SIGUSR2, SIGWINCH, SIGCONT};

// Without pidfds (kernels before 5.3) the owner is polled this often.
constexpr int kOwnerPollMs = 500;
// A guard against a runaway walk; no real tree comes near it.
constexpr std::size_t kMaxProcessesPerPass = 1 << 16;

struct Arguments {
  pid_t owner = 0;
  int error_fd = -1;
  const char* program = nullptr;
  std::vector<char*> argv;  // argv0 and the arguments, null-terminated
};

std::optional<long> parse_number(const char* text) {
  long value = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  if (argc < 6) return std::nullopt;
  auto owner = parse_number(argv[2]);
  auto error_fd = parse_number(argv[3]);
  if (!owner || *owner <= 0 || !error_fd || *error_fd < 0) return std::nullopt;
  Arguments args;
  args.owner = static_cast<pid_t>(*owner);
  args.error_fd = static_cast<int>(*error_fd);
  args.program = argv[4];
  for (int i = 5; i < argc; ++i)
    args.argv.push_back(argv[i]);
  args.argv.push_back(nullptr);
  return args;
}

int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// The parent of `pid` from /proc/PID/stat; nothing once it is gone.
std::optional<pid_t> parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
  // ") S PPID ..."
  const char* first = stat.data() + close + 4;
  pid_t ppid = 0;
  auto [ptr, ec] = std::from_chars(first, stat.data() + stat.size(), ppid);
  if (ec != std::errc()) return std::nullopt;
  return ppid;
}

// The children of every thread of `pid`.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = ::opendir(task_dir.c_str());
  if (tasks == nullptr) return children;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(task_dir + "/" + entry->d_name + "/children");
    pid_t child;
    while (in >> child)
      children.push_back(child);
  }
  ::closedir(tasks);
  return children;
}

// One pass over the tree below us, parents before their children: SIGKILL
// to every process seen now. A pid is signalled through a pidfd opened while
// it was still the child of the process it was listed under, so a pid that
// ended and was handed to another process meanwhile is never hit.
void kill_visible_descendants() {
  std::vector<std::pair<pid_t, pid_t>> pending;  // (pid, the parent it was listed under)
  for (pid_t child : children_of(::getpid()))
    pending.emplace_back(child, ::getpid());
  std::size_t seen = 0;
  while (!pending.empty() && seen++ < kMaxProcessesPerPass) {
    auto [pid, parent] = pending.back();
    pending.pop_back();
    int pidfd = open_pidfd(pid);
    if (pidfd < 0) continue;
    if (parent_of(pid) == parent) {
      ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      for (pid_t grandchild : children_of(pid))
        pending.emplace_back(grandchild, pid);
    }
    ::close(pidfd);
  }
}

// Kills and reaps every descendant; records the child's status when it is
// reaped here. Returns once we have no children left: as a subreaper we
// inherit every orphan below us, so no descendant is left then. The cgroup,
// where there is one, ends its members first, at once.
void end_tree(pid_t child, std::optional<int>& child_status,
              const std::optional<JobCgroup>& cgroup) {
  if (cgroup) cgroup->kill_members();
  while (true) {
    kill_visible_descendants();
    int status = 0;
    pid_t reaped = ::waitpid(-1, &status, __WALL);
    if (reaped < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: nothing left
    }
    if (reaped == child) child_status = status;
  }
  if (cgroup) cgroup->remove();
}

void reap_ended_children(pid_t child, std::optional<int>& child_status) {
  while (true) {
    int status = 0;
    pid_t reaped = ::waitpid(-1, &status, WNOHANG | __WALL);
    if (reaped <= 0) return;
    if (reaped == child) child_status = status;
  }
}

[[noreturn]] void die_by_signal(int sig) {
  // No core file of the supervisor for a child's crash.
  rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  ::signal(sig, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

// Ends this process the way the child ended, so the owner reads the child's
// exit code or signal.
[[noreturn]] void end_like(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  die_by_signal(WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL);
}

[[noreturn]] void run_child(const Arguments& args, pid_t supervisor,
                            const std::optional<JobCgroup>& cgroup) {
  sigset_t empty;
  ::sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  // A second line for the case that the supervisor itself is killed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != supervisor) ::_exit(127);
  // Before anything runs, so every descendant is born a member. Refused, the
  // program runs outside it, still under the supervisor's walk.
  if (cgroup) cgroup->join_self();
  ::execve(args.program, args.argv.data(), environ);
  int err = errno;
  [[maybe_unused]] auto n = ::write(args.error_fd, &err, sizeof err);
  ::_exit(127);
}

void keep_only_standard_streams() {
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
  }
  ::syscall(SYS_close_range, 3, ~0U, 0);
}

}  // namespace

int job_supervisor_kill_signal() {
  return SIGRTMIN + 6;
}

bool is_job_supervisor_role(int argc, char** argv) {
  return argc >= 2 && kJobSupervisorRole == argv[1];
}

int run_job_supervisor(int argc, char** argv) {
  auto args = parse_arguments(argc, argv);
  if (!args) return 2;

  sigset_t handled;
  ::sigemptyset(&handled);
  for (int sig : kForwardedSignals)
    ::sigaddset(&handled, sig);
  ::sigaddset(&handled, SIGCHLD);
  ::sigaddset(&handled, job_supervisor_kill_signal());
  ::sigprocmask(SIG_BLOCK, &handled, nullptr);

  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  ::prctl(PR_SET_NAME, std::string(kJobSupervisorProcessName).c_str(), 0, 0, 0);
  ::fcntl(args->error_fd, F_SETFD, FD_CLOEXEC);

  const std::optional<JobCgroup> cgroup = JobCgroup::create();
  const pid_t supervisor = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) run_child(*args, supervisor, cgroup);
  if (child < 0) {
    int err = errno;
    [[maybe_unused]] auto n = ::write(args->error_fd, &err, sizeof err);
    if (cgroup) cgroup->remove();
    return 127;
  }
  // The child's pipes stay with the child alone, so that their ends see EOF
  // exactly when the child's side closes.
  keep_only_standard_streams();

  std::optional<int> child_status;
  const int owner_fd = open_pidfd(args->owner);
  const int signal_fd = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
  // The owner is our parent; once it is not, the owner is gone (the pidfd
  // may have been opened for a recycled pid after that).
  auto owner_gone = [&] { return ::getppid() != args->owner; };

  while (true) {
    if (owner_gone()) {
      end_tree(child, child_status, cgroup);
      ::_exit(0);
    }
    pollfd watched[2] = {{signal_fd, POLLIN, 0}, {owner_fd, POLLIN, 0}};
    // Without a pidfd or a signalfd, look again now and then.
    const int timeout = owner_fd >= 0 && signal_fd >= 0 ? -1 : kOwnerPollMs;
    int ready = ::poll(watched, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      end_tree(child, child_status, cgroup);
      ::_exit(0);
    }
    if (owner_fd >= 0 && (watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      end_tree(child, child_status, cgroup);
      ::_exit(0);
    }
    if ((watched[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (::read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        if (sig == SIGCHLD) {
          reap_ended_children(child, child_status);
        } else if (sig == job_supervisor_kill_signal()) {
          end_tree(child, child_status, cgroup);
          die_by_signal(SIGKILL);  // a "killed" status: what the owner asked for
        } else if (!child_status) {
          ::kill(child, sig);
        }
        // A child that has ended takes precedence over further signals.
        if (child_status) break;
      }
    }
    if (signal_fd < 0) reap_ended_children(child, child_status);
    if (child_status) {
      // The child is gone; whatever it left behind goes with it.
      int status = *child_status;
      end_tree(child, child_status, cgroup);
      end_like(status);
    }
  }
}

}  // namespace zazava::process
