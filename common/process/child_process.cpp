#include "common/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include "common/process/job_supervisor.h"

namespace zazava::process {

namespace {

// Pids of children spawned here and not yet reaped. The orphan reaper of the
// runtime job reaps every other child of ours that ends.
std::mutex& owned_mutex() {
  static std::mutex m;
  return m;
}
std::set<pid_t>& owned_pids() {
  static std::set<pid_t> pids;
  return pids;
}

void forget_owned(pid_t pid) {
  std::lock_guard lock(owned_mutex());
  owned_pids().erase(pid);
}

int open_pidfd(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

std::string errno_text(int err) {
  return fmt::format("{} (errno {})", std::strerror(err), err);
}

// A descriptor we own until handed on.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int release() { return std::exchange(fd, -1); }
};

struct PipePair {
  Fd read, write;
};

std::expected<PipePair, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected("pipe: " + errno_text(errno));
  return PipePair{Fd(fds[0]), Fd(fds[1])};
}

// One planned descriptor of the child: `source` (ours) becomes `target`.
struct FdPlan {
  int target;
  int source;
};

// Everything the forked child needs, prepared before fork so that the child
// only makes async-signal-safe calls.
struct ChildPlan {
  std::string path;
  std::vector<std::string> argv_storage, envp_storage;
  std::vector<char*> argv, envp;
  std::string working_dir;
  bool has_working_dir = false;
  std::vector<FdPlan> fds;
  ProcessGroup group;
  int parent_death_signal = 0;
  pid_t parent_pid = 0;
  int error_fd = -1;
  // Supervised children: the supervisor's argv, and the descriptor number at
  // which it finds the error pipe.
  bool supervised = false;
  std::vector<std::string> supervisor_argv_storage;
  std::vector<char*> supervisor_argv;
  int supervisor_error_fd = -1;
};

[[noreturn]] void child_fail(int error_fd, int err) {
  // Best effort: the parent reads the errno; nothing else can be done here.
  [[maybe_unused]] auto n = ::write(error_fd, &err, sizeof err);
  ::_exit(127);
}

void apply_parent_death_signal(const ChildPlan& plan, int error_fd) {
  if (plan.parent_death_signal == 0) return;
  if (::prctl(PR_SET_PDEATHSIG, plan.parent_death_signal) != 0) child_fail(error_fd, errno);
  // The parent may have died before prctl took effect.
  if (::getppid() != plan.parent_pid) ::_exit(127);
}

[[noreturn]] void run_child(const ChildPlan& plan) {
  switch (plan.group.kind) {
    case ProcessGroup::Kind::inherit:
      break;
    case ProcessGroup::Kind::new_group:
      if (::setpgid(0, 0) != 0) child_fail(plan.error_fd, errno);
      break;
    case ProcessGroup::Kind::join:
      if (::setpgid(0, plan.group.pgid) != 0) child_fail(plan.error_fd, errno);
      break;
    case ProcessGroup::Kind::new_session:
      if (::setsid() < 0) child_fail(plan.error_fd, errno);
      break;
  }
  // A supervisor outlives us on purpose: it ends the tree once we are gone.
  if (!plan.supervised) apply_parent_death_signal(plan, plan.error_fd);

  // Signal dispositions and the mask survive execve; a child must start clean.
  sigset_t empty;
  ::sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    ::sigaction(sig, &dfl, nullptr);
  }

  // Move every source out of the way of the targets first, so that a source
  // that happens to sit on another target's number is not overwritten.
  int highest_target = 2;
  for (const auto& f : plan.fds)
    highest_target = std::max(highest_target, f.target);
  int moved[64];
  const std::size_t count = std::min<std::size_t>(plan.fds.size(), 64);
  for (std::size_t i = 0; i < count; ++i) {
    moved[i] = ::fcntl(plan.fds[i].source, F_DUPFD_CLOEXEC, highest_target + 1);
    if (moved[i] < 0) child_fail(plan.error_fd, errno);
  }
  int error_fd = ::fcntl(plan.error_fd, F_DUPFD_CLOEXEC, highest_target + 1 + 64);
  if (error_fd < 0) child_fail(plan.error_fd, errno);
  for (std::size_t i = 0; i < count; ++i) {
    if (::dup2(moved[i], plan.fds[i].target) < 0) child_fail(error_fd, errno);
  }
  // Everything else is closed, except our error pipe (CLOEXEC).
  for (int fd = highest_target + 1; fd < error_fd; ++fd)
    ::close(fd);
  ::syscall(SYS_close_range, error_fd + 1, ~0U, 0);

  if (plan.has_working_dir && ::chdir(plan.working_dir.c_str()) != 0) child_fail(error_fd, errno);
  if (plan.supervised) {
    // The supervisor is this very executable (our image, even if its file
    // was replaced since); it reports the program's start failure itself.
    if (::dup2(error_fd, plan.supervisor_error_fd) < 0) child_fail(error_fd, errno);
    ::close(error_fd);
    error_fd = plan.supervisor_error_fd;
    ::execve("/proc/self/exe", plan.supervisor_argv.data(), plan.envp.data());
    // No supervisor to be had: the program runs tied to us alone.
    ::fcntl(error_fd, F_SETFD, FD_CLOEXEC);
    apply_parent_death_signal(plan, error_fd);
  }
  ::execve(plan.path.c_str(), plan.argv.data(), plan.envp.data());
  child_fail(error_fd, errno);
}

// The supervisor's command line: ROLE OWNER_PID ERROR_FD PROGRAM ARGV0 ARGS;
// its error pipe sits just above the child's planned descriptors, where
// run_child has closed everything.
void plan_supervisor(ChildPlan& plan) {
  int highest_target = 2;
  for (const auto& f : plan.fds)
    highest_target = std::max(highest_target, f.target);
  plan.supervised = true;
  plan.supervisor_error_fd = highest_target + 1;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  plan.supervisor_argv_storage = {ec ? std::string(kJobSupervisorProcessName) : self.string(),
                                  std::string(kJobSupervisorRole), std::to_string(plan.parent_pid),
                                  std::to_string(plan.supervisor_error_fd), plan.path};
  for (const auto& a : plan.argv_storage)
    plan.supervisor_argv_storage.push_back(a);
  for (auto& s : plan.supervisor_argv_storage)
    plan.supervisor_argv.push_back(s.data());
  plan.supervisor_argv.push_back(nullptr);
}

// The program under the job supervisor `pid`; nothing when `pid` is not a
// supervisor (it could not be run and the program took its place). The
// supervisor names itself before it forks the program.
std::optional<pid_t> supervised_program(pid_t pid) {
  std::ifstream comm(fmt::format("/proc/{}/comm", pid));
  std::string name;
  if (!std::getline(comm, name) || name != kJobSupervisorProcessName) return std::nullopt;
  std::ifstream children(fmt::format("/proc/{}/task/{}/children", pid, pid));
  pid_t program = 0;
  if (children >> program && program > 0) return program;
  return pid;  // the program has already ended and been reaped
}

}  // namespace

std::string ExitStatus::describe() const {
  if (signal != 0) return fmt::format("signal {} ({})", signal, ::strsignal(signal));
  return fmt::format("exit code {}", code);
}

ExitStatus ExitStatus::from_wait_status(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

std::optional<std::filesystem::path> find_executable(const std::filesystem::path& name,
                                                     std::string_view path_value) {
  if (name.empty()) return std::nullopt;
  if (name.native().find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= path_value.size()) {
    std::size_t end = path_value.find(':', start);
    if (end == std::string_view::npos) end = path_value.size();
    std::string_view dir = path_value.substr(start, end - start);
    // An empty PATH entry means the working directory; we do not honour it.
    if (!dir.empty()) {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code ec;
      if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, ec)) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

void mark_owned_child(pid_t pid) {
  std::lock_guard lock(owned_mutex());
  owned_pids().insert(pid);
}

void forget_owned_child(pid_t pid) {
  forget_owned(pid);
}

bool is_owned_child(pid_t pid) {
  std::lock_guard lock(owned_mutex());
  return owned_pids().contains(pid);
}

std::expected<ChildProcess, std::string> spawn_process(asio::any_io_executor executor,
                                                       const SpawnOptions& options) {
  const std::string program_name = options.program.string();
  std::string path_value;
  if (options.env) {
    if (auto it = options.env->find("PATH"); it != options.env->end()) path_value = it->second;
  } else if (auto path = get_env("PATH")) {
    path_value = *path;
  }
  auto resolved = find_executable(options.program, path_value);
  if (!resolved) return std::unexpected(fmt::format("program not found: {}", program_name));

  ChildPlan plan;
  plan.path = resolved->string();
  plan.argv_storage.push_back(options.argv0.value_or(program_name));
  for (const auto& a : options.args)
    plan.argv_storage.push_back(a);
  plan.envp_storage = to_envp_strings(options.env ? *options.env : current_environment());
  for (auto& s : plan.argv_storage)
    plan.argv.push_back(s.data());
  plan.argv.push_back(nullptr);
  for (auto& s : plan.envp_storage)
    plan.envp.push_back(s.data());
  plan.envp.push_back(nullptr);
  if (options.working_dir) {
    plan.working_dir = options.working_dir->string();
    plan.has_working_dir = true;
  }
  plan.group = options.group;
  plan.parent_death_signal = options.parent_death_signal;
  plan.parent_pid = ::getpid();

  // Our ends of the pipes, by the child's descriptor number.
  std::map<int, Fd> our_ends;
  std::vector<Fd> child_ends;  // closed in the parent after fork
  auto plan_stdio = [&](const Stdio& stdio, int target) -> std::expected<void, std::string> {
    const bool child_reads = target == 0;
    switch (stdio.kind) {
      case Stdio::Kind::inherit:
        plan.fds.push_back({target, target});
        return {};
      case Stdio::Kind::null: {
        Fd fd(::open("/dev/null", (child_reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
        if (fd.fd < 0) return std::unexpected("open /dev/null: " + errno_text(errno));
        plan.fds.push_back({target, fd.fd});
        child_ends.push_back(std::move(fd));
        return {};
      }
      case Stdio::Kind::file: {
        int flags =
            O_CLOEXEC |
            (child_reads ? O_RDONLY : (O_WRONLY | O_CREAT | (stdio.append ? O_APPEND : O_TRUNC)));
        Fd fd(::open(stdio.path.c_str(), flags, 0600));
        if (fd.fd < 0) {
          return std::unexpected(
              fmt::format("open {}: {}", stdio.path.string(), errno_text(errno)));
        }
        plan.fds.push_back({target, fd.fd});
        child_ends.push_back(std::move(fd));
        return {};
      }
      case Stdio::Kind::pipe: {
        auto pipe = make_pipe();
        if (!pipe) return std::unexpected(pipe.error());
        Fd& child_end = child_reads ? pipe->read : pipe->write;
        Fd& our_end = child_reads ? pipe->write : pipe->read;
        plan.fds.push_back({target, child_end.fd});
        child_ends.push_back(std::move(child_end));
        our_ends.emplace(target, std::move(our_end));
        return {};
      }
    }
    return {};
  };
  if (auto r = plan_stdio(options.stdin_, 0); !r) return std::unexpected(r.error());
  if (auto r = plan_stdio(options.stdout_, 1); !r) return std::unexpected(r.error());
  if (auto r = plan_stdio(options.stderr_, 2); !r) return std::unexpected(r.error());
  for (const auto& extra : options.extra_pipes) {
    if (extra.child_fd <= 2) return std::unexpected("extra pipes must use descriptors above 2");
    auto pipe = make_pipe();
    if (!pipe) return std::unexpected(pipe.error());
    Fd& child_end = extra.child_reads ? pipe->read : pipe->write;
    Fd& our_end = extra.child_reads ? pipe->write : pipe->read;
    plan.fds.push_back({extra.child_fd, child_end.fd});
    child_ends.push_back(std::move(child_end));
    our_ends.emplace(extra.child_fd, std::move(our_end));
  }
  if (plan.fds.size() > 64) return std::unexpected("too many descriptors for a child");
  if (options.supervised) plan_supervisor(plan);

  auto error_pipe = make_pipe();
  if (!error_pipe) return std::unexpected(error_pipe.error());
  plan.error_fd = error_pipe->write.fd;

  pid_t pid;
  {
    // Held across fork so that the orphan reaper cannot reap the new child
    // before it is registered.
    std::lock_guard lock(owned_mutex());
    pid = ::fork();
    if (pid == 0) run_child(plan);
    if (pid > 0) owned_pids().insert(pid);
  }
  if (pid < 0)
    return std::unexpected(fmt::format("fork for {}: {}", program_name, errno_text(errno)));

  child_ends.clear();
  error_pipe->write.reset();
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(error_pipe->read.fd, &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    forget_owned(pid);
    return std::unexpected(
        fmt::format("failed to start {}: {}", program_name, errno_text(child_errno)));
  }

  pid_t pgid = pid;
  if (options.group.kind == ProcessGroup::Kind::join) pgid = options.group.pgid;
  if (options.group.kind == ProcessGroup::Kind::inherit) pgid = ::getpgrp();
  ChildProcess child(executor, pid, pgid, open_pidfd(pid));
  if (options.supervised) {
    // The supervisor forked the program before the error pipe closed; when
    // the supervisor could not be run, the program runs in its place.
    if (auto program = supervised_program(pid)) {
      child.supervised_ = true;
      child.program_pid_ = *program;
    }
  }
  for (auto& [target, fd] : our_ends) {
    asio::posix::stream_descriptor stream(executor, fd.release());
    if (target == 0) {
      child.stdin_.emplace(std::move(stream));
    } else if (target == 1) {
      child.stdout_.emplace(std::move(stream));
    } else if (target == 2) {
      child.stderr_.emplace(std::move(stream));
    } else {
      child.extra_.emplace(target, std::move(stream));
    }
  }
  return child;
}

ChildProcess::ChildProcess(asio::any_io_executor executor, pid_t pid, pid_t pgid, int pidfd)
    : executor_(std::move(executor)), pid_(pid), pgid_(pgid), pidfd_(pidfd) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : executor_(std::move(other.executor_)),
      pid_(std::exchange(other.pid_, -1)),
      pgid_(other.pgid_),
      pidfd_(std::exchange(other.pidfd_, -1)),
      status_(std::exchange(other.status_, std::nullopt)),
      supervised_(other.supervised_),
      program_pid_(std::exchange(other.program_pid_, -1)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      extra_(std::move(other.extra_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    release();
    executor_ = std::move(other.executor_);
    pid_ = std::exchange(other.pid_, -1);
    pgid_ = other.pgid_;
    pidfd_ = std::exchange(other.pidfd_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
    supervised_ = other.supervised_;
    program_pid_ = std::exchange(other.program_pid_, -1);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
    extra_ = std::move(other.extra_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  release();
}

void ChildProcess::release() {
  if (pid_ > 0 && !status_) {
    signal_child(SIGKILL);
    wait();
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

std::optional<asio::posix::stream_descriptor> ChildProcess::take_extra_pipe(int child_fd) {
  auto it = extra_.find(child_fd);
  if (it == extra_.end()) return std::nullopt;
  std::optional<asio::posix::stream_descriptor> out(std::move(it->second));
  extra_.erase(it);
  return out;
}

void ChildProcess::reap(int status) {
  status_ = ExitStatus::from_wait_status(status);
  forget_owned(pid_);
}

std::optional<ExitStatus> ChildProcess::try_wait() {
  if (status_ || pid_ <= 0) return status_;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    reap(status);
  } else if (r < 0 && errno == ECHILD) {
    // Reaped elsewhere (should not happen): the child is gone all the same,
    // and waiting on would spin for ever.
    status_ = ExitStatus{};
    forget_owned(pid_);
  }
  return status_;
}

ExitStatus ChildProcess::wait() {
  if (status_ || pid_ <= 0) return status_.value_or(ExitStatus{});
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    reap(status);
  } else {
    // Reaped elsewhere (should not happen): report it as unknown.
    status_ = ExitStatus{};
    forget_owned(pid_);
  }
  return *status_;
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto s = try_wait()) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (pidfd_ >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count())));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

asio::awaitable<ExitStatus> ChildProcess::async_wait() {
  if (auto s = try_wait()) co_return *s;
  if (pidfd_ < 0) {
    // No pidfd (old kernel): poll.
    asio::steady_timer timer(executor_);
    while (!try_wait()) {
      timer.expires_after(std::chrono::milliseconds(20));
      co_await timer.async_wait(asio::use_awaitable);
    }
    co_return *status_;
  }
  int dup = ::fcntl(pidfd_, F_DUPFD_CLOEXEC, 0);
  asio::posix::stream_descriptor watch(executor_, dup);
  while (!try_wait()) {
    co_await watch.async_wait(asio::posix::stream_descriptor::wait_read, asio::use_awaitable);
  }
  co_return *status_;
}

bool ChildProcess::send_signal(int sig) {
  if (pid_ <= 0 || status_) return false;
  return signal_child(sig);
}

bool ChildProcess::signal_child(int sig) {
  // A supervisor cannot pass SIGKILL on; it has a signal of its own for
  // killing the program's whole tree.
  if (supervised_ && sig == SIGKILL) sig = job_supervisor_kill_signal();
  // Through the pidfd where there is one: it names this very process, so a
  // signal can never reach another process that was given a recycled pid.
  if (pidfd_ >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd_, sig, nullptr, 0) == 0;
  return ::kill(pid_, sig) == 0;
}

bool ChildProcess::send_signal_to_group(int sig) {
  // Only a group the child leads: a shared group (the runtime job's) holds
  // other processes too.
  if (pid_ <= 0 || status_ || pgid_ != pid_) return false;
  // A supervisor's group holds the supervisor and the program; the
  // supervisor passes the signal on to the program, and ends its tree.
  if (supervised_) return signal_child(sig);
  return ::kill(-pgid_, sig) == 0;
}

asio::awaitable<ExitStatus> ChildProcess::terminate(std::chrono::milliseconds grace,
                                                    bool whole_group) {
  if (auto s = try_wait()) co_return *s;
  if (whole_group) send_signal_to_group(SIGTERM);
  send_signal(SIGTERM);
  asio::steady_timer timer(executor_);
  auto deadline = std::chrono::steady_clock::now() + grace;
  while (!try_wait() && std::chrono::steady_clock::now() < deadline) {
    timer.expires_after(std::chrono::milliseconds(20));
    co_await timer.async_wait(asio::use_awaitable);
  }
  if (!status_) {
    if (whole_group) send_signal_to_group(SIGKILL);
    send_signal(SIGKILL);
    co_return co_await async_wait();
  }
  co_return *status_;
}

ExitStatus ChildProcess::terminate_blocking(std::chrono::milliseconds grace, bool whole_group) {
  if (auto s = try_wait()) return *s;
  if (whole_group) send_signal_to_group(SIGTERM);
  send_signal(SIGTERM);
  if (auto s = wait_for(grace)) return *s;
  if (whole_group) send_signal_to_group(SIGKILL);
  send_signal(SIGKILL);
  return wait();
}

void ChildProcess::detach() {
  if (pid_ > 0 && !status_) forget_owned(pid_);
  status_ = ExitStatus{};
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
}

std::expected<CapturedRun, std::string> run_captured(SpawnOptions options, std::size_t max_output) {
  asio::io_context io;
  options.stdin_ = Stdio::null();
  options.stdout_ = Stdio::pipe();
  auto child = spawn_process(io.get_executor(), options);
  if (!child) return std::unexpected(child.error());
  CapturedRun run;
  char buf[4096];
  while (true) {
    boost::system::error_code ec;
    std::size_t n = child->stdout_pipe()->read_some(asio::buffer(buf), ec);
    if (n > 0 && run.out.size() < max_output) {
      run.out.append(buf, std::min(n, max_output - run.out.size()));
    }
    if (ec) break;
  }
  run.status = child->wait();
  return run;
}

std::string replace_process_image(const std::filesystem::path& program,
                                  const std::vector<std::string>& args) {
  std::vector<std::string> storage{program.string()};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return fmt::format("failed to restart {}: {}", program.string(), errno_text(errno));
}

}  // namespace zazava::process
