#pragma once

#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <csignal>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/process/environment.h"

namespace zazava::process {

namespace asio = boost::asio;

// Where one of the child's standard streams goes.
struct Stdio {
  enum class Kind { inherit, null, pipe, file };
  Kind kind = Kind::null;
  std::filesystem::path path;  // Kind::file only
  bool append = true;          // Kind::file, output streams: append instead of truncate

  static Stdio inherit() { return {Kind::inherit, {}, true}; }
  static Stdio null() { return {Kind::null, {}, true}; }
  static Stdio pipe() { return {Kind::pipe, {}, true}; }
  static Stdio file(std::filesystem::path p, bool append = true) {
    return {Kind::file, std::move(p), append};
  }
};

// A further pipe on a given descriptor number of the child (for example 3 and
// 4 for a browser's debugging pipe). `child_reads` tells the direction.
struct ExtraPipe {
  int child_fd = 3;
  bool child_reads = false;
};

// Process group the child is put in before it runs anything.
struct ProcessGroup {
  enum class Kind { inherit, new_group, join, new_session };
  Kind kind = Kind::new_group;
  pid_t pgid = 0;  // Kind::join

  static ProcessGroup inherit() { return {Kind::inherit, 0}; }
  static ProcessGroup new_group() { return {Kind::new_group, 0}; }
  static ProcessGroup join(pid_t pgid) { return {Kind::join, pgid}; }
  // A session of its own: for programs that must outlive us (what the user
  // opens through us).
  static ProcessGroup new_session() { return {Kind::new_session, 0}; }
};

struct SpawnOptions {
  // A path, or a bare name looked up in PATH (the child's PATH when `env` sets
  // one, otherwise ours). Never run through a shell.
  std::filesystem::path program;
  // argv[1..]; argv[0] is `argv0` when set, otherwise `program` as given.
  std::vector<std::string> args;
  std::optional<std::string> argv0;
  // The child's whole environment; unset = a copy of ours.
  std::optional<Environment> env;
  std::optional<std::filesystem::path> working_dir;
  Stdio stdin_ = Stdio::null();
  Stdio stdout_ = Stdio::null();
  Stdio stderr_ = Stdio::inherit();
  std::vector<ExtraPipe> extra_pipes;
  ProcessGroup group = ProcessGroup::new_group();
  // Signal the child gets when the thread that spawned it ends (Linux ties
  // PR_SET_PDEATHSIG to the spawning thread, so spawn from long-lived threads:
  // the io_context's runners, not short-lived helper threads). 0 = none.
  // For a supervised child it applies to the program under the supervisor.
  int parent_death_signal = 0;
  // Runs the program under a job supervisor of this executable (see
  // job_supervisor.h), which ends the program's whole tree with us; only for
  // executables that run the supervisor role. The child's pid is then the
  // supervisor's: it passes signals on and ends as the program ends.
  bool supervised = false;
};

// How a child ended.
struct ExitStatus {
  int code = -1;   // exit code when the child exited
  int signal = 0;  // terminating signal when it was killed

  bool exited() const { return signal == 0; }
  bool success() const { return signal == 0 && code == 0; }
  // "exit code 3" or "signal 9 (Killed)".
  std::string describe() const;
  static ExitStatus from_wait_status(int status);
};

// A child that we started. Owns its pid until it is reaped: destroying a
// ChildProcess that still runs kills it (SIGKILL) and reaps it, unless it was
// detached first. Not thread-safe: use one ChildProcess from one strand.
class ChildProcess {
 public:
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The program's pid: for a supervised child the program under the
  // supervisor, not the supervisor that this object waits for and signals.
  pid_t pid() const { return program_pid_ > 0 ? program_pid_ : pid_; }
  // The child's process group (its own pid for ProcessGroup::new_group).
  pid_t process_group() const { return pgid_; }

  // Pipes that the spawn asked for; empty optionals otherwise. Moving a
  // stream out is fine; closing our stdin end gives the child EOF.
  std::optional<asio::posix::stream_descriptor>& stdin_pipe() { return stdin_; }
  std::optional<asio::posix::stream_descriptor>& stdout_pipe() { return stdout_; }
  std::optional<asio::posix::stream_descriptor>& stderr_pipe() { return stderr_; }
  // The pipe of an ExtraPipe, by the child's descriptor number.
  std::optional<asio::posix::stream_descriptor> take_extra_pipe(int child_fd);

  // The exit status once known; reaps the child when it has ended.
  std::optional<ExitStatus> try_wait();
  // Blocks until the child ends.
  ExitStatus wait();
  // Waits without blocking the thread (a pidfd watched by the executor).
  asio::awaitable<ExitStatus> async_wait();
  // Blocks at most `timeout`; nothing when the child still runs then.
  std::optional<ExitStatus> wait_for(std::chrono::milliseconds timeout);

  // Sends `sig` to the child (false when it has been reaped or kill failed).
  bool send_signal(int sig);
  // Sends `sig` to the child's whole process group when the child leads one.
  bool send_signal_to_group(int sig);
  // SIGTERM, up to `grace` for the child to end, then SIGKILL; returns the
  // exit status. `whole_group` also signals the child's group.
  asio::awaitable<ExitStatus> terminate(std::chrono::milliseconds grace, bool whole_group = false);
  // Blocking form of terminate.
  ExitStatus terminate_blocking(std::chrono::milliseconds grace, bool whole_group = false);

  // Lets the child run on without us: it is neither killed nor reaped by this
  // object (the runtime job's orphan reaper reaps it when it ends).
  void detach();

  bool running() const { return pid_ > 0 && !status_; }

  // True when the child is the job supervisor of the program it runs.
  bool supervised() const { return supervised_; }

 private:
  bool signal_child(int sig);
  friend std::expected<ChildProcess, std::string> spawn_process(asio::any_io_executor,
                                                                const SpawnOptions&);
  ChildProcess(asio::any_io_executor executor, pid_t pid, pid_t pgid, int pidfd);
  void reap(int status);
  void release();

  asio::any_io_executor executor_;
  pid_t pid_ = -1;
  pid_t pgid_ = -1;
  int pidfd_ = -1;
  std::optional<ExitStatus> status_;
  bool supervised_ = false;
  pid_t program_pid_ = -1;
  std::optional<asio::posix::stream_descriptor> stdin_, stdout_, stderr_;
  std::map<int, asio::posix::stream_descriptor> extra_;
};

// Starts a child (fork + execve, no shell). Fails with a text naming the
// program when it cannot be found or executed.
std::expected<ChildProcess, std::string> spawn_process(asio::any_io_executor executor,
                                                       const SpawnOptions& options);

// Finds `name` in the directories of `path_value` (a PATH value); a name with
// a slash is returned as is when it is executable.
std::optional<std::filesystem::path> find_executable(const std::filesystem::path& name,
                                                     std::string_view path_value);

// True when `pid` is one of the children spawned by this module and not yet
// reaped (the orphan reaper leaves those alone).
bool is_owned_child(pid_t pid);

// Code that forks without spawn_process (a pseudo-terminal library, say)
// registers its pids so that the orphan reaper leaves them to it.
void mark_owned_child(pid_t pid);
void forget_owned_child(pid_t pid);

// What a short command printed and how it ended.
struct CapturedRun {
  ExitStatus status;
  std::string out;
};

// Runs a short command to its end on the calling thread, capturing its
// standard output (bounded by `max_output` bytes; the rest is dropped).
// Standard input is /dev/null. For tools like xdg-mime or a dialog program.
std::expected<CapturedRun, std::string> run_captured(SpawnOptions options,
                                                     std::size_t max_output = 1024 * 1024);

// Replaces the running program with `program` and `args` (argv[1..]); used to
// restart the desktop. Returns only on failure, with the reason.
std::string replace_process_image(const std::filesystem::path& program,
                                  const std::vector<std::string>& args);

}  // namespace zazava::process
