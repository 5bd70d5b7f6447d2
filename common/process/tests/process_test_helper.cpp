// A child program for the process tests. The first argument picks what it
// does; see the branches below.
#include <dirent.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "common/process/child_process.h"
#include "common/process/job_supervisor.h"
#include "common/process/owner_watchdog.h"
#include "common/process/runtime_job.h"

namespace zp = zazava::process;

namespace {

[[noreturn]] void sleep_forever() {
  while (true)
    ::pause();
}

int copy_fd(int from, int to) {
  char buf[4096];
  while (true) {
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n <= 0) return 0;
    if (::write(to, buf, static_cast<std::size_t>(n)) != n) return 1;
  }
}

// Makes the runtime job and starts a child in it; the exit status to end
// with on failure.
std::expected<zp::ChildProcess, int> spawn_in_job(boost::asio::io_context& io,
                                                  zp::SpawnOptions options) {
  zp::init_runtime_job("test parent");
  zp::place_in_runtime_job(options);
  auto child = zp::spawn_process(io.get_executor(), options);
  if (!child) {
    std::cerr << child.error() << "\n";
    return std::unexpected(3);
  }
  if (auto r = zp::assign_process_to_runtime_job(*child, "test child"); !r) {
    std::cerr << r.error() << "\n";
    return std::unexpected(4);
  }
  return std::move(*child);
}

}  // namespace

int main(int argc, char** argv) {
  if (zp::is_job_supervisor_role(argc, argv)) return zp::run_job_supervisor(argc, argv);
  if (argc < 2) return 2;
  std::string mode = argv[1];
  if (mode == "echo-stdin") return copy_fd(0, 1);
  if (mode == "fd3-to-fd4") return copy_fd(3, 4);
  if (mode == "print") {
    for (int i = 2; i < argc; ++i)
      std::cout << argv[i] << "\n";
    std::cerr << "to-stderr\n";
    return 0;
  }
  if (mode == "env") {
    const char* value = std::getenv(argv[2]);
    std::cout << (value ? value : "<unset>") << "\n";
    return 0;
  }
  if (mode == "pwd") {
    char buf[4096];
    std::cout << ::getcwd(buf, sizeof buf) << "\n";
    return 0;
  }
  if (mode == "pgid") {
    std::cout << ::getpgrp() << "\n";
    return 0;
  }
  if (mode == "exit") return std::atoi(argv[2]);
  if (mode == "kill-self") {
    ::kill(::getpid(), std::atoi(argv[2]));
    sleep_forever();
  }
  if (mode == "sleep") sleep_forever();
  if (mode == "open-fds") {
    // Lists the descriptors above 2, one per line.
    DIR* dir = ::opendir("/proc/self/fd");
    int own = ::dirfd(dir);
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      int fd = std::atoi(e->d_name);
      if (fd > 2 && fd != own) std::cout << fd << "\n";
    }
    ::closedir(dir);
    return 0;
  }
  if (mode == "watchdog") {
    // A helper role: starts the owner watchdog and waits to be ended by it.
    zp::spawn_owner_watchdog(argv[2]);
    std::cout << "ready" << std::endl;
    sleep_forever();
  }
  if (mode == "job-parent" || mode == "spawn-grandchild") {
    // job-parent PIDFILE: makes a runtime job, starts a child in it that
    // starts a grandchild, and waits. The child writes "child grandchild"
    // pids to PIDFILE.
    boost::asio::io_context io;
    zp::SpawnOptions options;
    options.program = "/proc/self/exe";
    options.stderr_ = zp::Stdio::inherit();
    if (mode == "job-parent") {
      options.args = {"spawn-grandchild", argv[2]};
      auto child = spawn_in_job(io, options);
      if (!child) return child.error();
      child->detach();
      sleep_forever();
    }
    // spawn-grandchild: a plain child, no death signal, same group.
    options.args = {"sleep"};
    options.group = zp::ProcessGroup::inherit();
    auto grandchild = zp::spawn_process(io.get_executor(), options);
    if (!grandchild) return 5;
    std::ofstream(std::string(argv[2]) + ".tmp") << ::getpid() << " " << grandchild->pid() << "\n";
    std::rename((std::string(argv[2]) + ".tmp").c_str(), argv[2]);
    grandchild->detach();
    sleep_forever();
  }
  if (mode == "supervised-tree") {
    // supervised-tree READYFILE MARKER ACTION: with job supervisors enabled,
    // starts a shell in the runtime job that leaves four sleeps behind
    // ("sleep MARKER1".."sleep MARKER4": new sessions, nohup, a double fork,
    // a plain background job) and writes its pid to READYFILE; the pid the
    // owner sees goes to READYFILE.pid. Then ACTION, once
    // READYFILE.go exists: "wait" (for the test to end us), "drop" (kill the
    // child), "terminate" (SIGTERM first; the shell exits 7 on it) or "exit"
    // (the shell exits 3 by itself, at once); the child's exit status goes to
    // READYFILE.status.
    const std::string ready = argv[2], marker = argv[3], action = argv[4];
    const std::string quiet = " </dev/null >/dev/null 2>&1";
    std::string script = "trap 'exit 7' TERM\n";
    script += "setsid sleep " + marker + "1" + quiet + " &\n";
    script += "setsid nohup sleep " + marker + "2" + quiet + " &\n";
    script += "setsid sh -c 'sleep " + marker + "3" + quiet + " & exit 0'\n";
    script += "sleep " + marker + "4" + quiet + " &\n";
    script += "echo $$ > '" + ready + ".tmp' && mv '" + ready + ".tmp' '" + ready + "'\n";
    script += action == "exit" ? "exit 3\n" : "while :; do sleep 0.1; done\n";
    zp::enable_runtime_job_supervisor();
    boost::asio::io_context io;
    zp::SpawnOptions options;
    options.program = "/bin/sh";
    options.args = {"-c", script};
    auto child = spawn_in_job(io, options);
    if (!child) return child.error();
    std::ofstream(ready + ".pid.tmp") << child->pid();
    std::rename((ready + ".pid.tmp").c_str(), (ready + ".pid").c_str());
    if (action == "wait") sleep_forever();
    while (action != "exit" && !std::filesystem::exists(ready + ".go"))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    zp::ExitStatus status;
    if (action == "drop") {
      child->send_signal(SIGKILL);
      status = child->wait();
    } else if (action == "terminate") {
      status = child->terminate_blocking(std::chrono::seconds(10));
    } else {
      status = child->wait();
    }
    std::ofstream(ready + ".status.tmp") << status.describe();
    std::rename((ready + ".status.tmp").c_str(), (ready + ".status").c_str());
    sleep_forever();
  }
  return 2;
}
