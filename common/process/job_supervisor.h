#pragma once

#include <string_view>

namespace zazava::process {

// The job supervisor: a small process of the program's own executable that
// stands between the program and one child of its runtime job.
//
// A process group cannot hold a command that starts a session of its own,
// and a subreaper inside the program dies with the program on kill -9. So
// each job child is started by a supervisor that
//  - is a child subreaper: every orphan of the child's tree, whatever its
//    session or group, is re-parented to the supervisor;
//  - watches its owner (the program) through a pidfd, which signals the
//    owner's end however it ends;
//  - when the owner ends, when the child ends, or when the owner asks for a
//    kill, sends SIGKILL to every descendant and reaps them all, new sessions
//    and double-forked daemons included, before it exits;
//  - passes the owner's other signals on to the child and ends with the
//    child's own exit status (or its signal), so the owner sees the child;
//  - where the machine lets it, also puts the child in a cgroup v2 of its
//    own (job_cgroup.h) and ends that with cgroup.kill first.
//
// spawn_process starts it for SpawnOptions::supervised: the forked child
// executes /proc/self/exe (the owner's own image) with kJobSupervisorRole,
// and the supervisor forks and executes the real program.

// The first argument that selects the supervisor in a program's main().
inline constexpr std::string_view kJobSupervisorRole = "__zazava_job_supervisor";

// The supervisor's process name (/proc/PID/comm).
inline constexpr std::string_view kJobSupervisorProcessName = "zazava-job-sup";

// The signal by which an owner asks a supervisor to kill its child's whole
// tree at once (SIGKILL would end the supervisor itself, not the tree).
int job_supervisor_kill_signal();

// Runs the supervisor when argv[1] is kJobSupervisorRole and returns its exit
// status (or ends the process with the child's signal); nothing otherwise.
// Call first thing in main(), before anything reads the environment.
// Arguments: ROLE OWNER_PID ERROR_FD PROGRAM ARGV0 [ARGS...]; the program
// runs with the supervisor's environment, working folder and descriptors.
int run_job_supervisor(int argc, char** argv);

// True when argv selects the supervisor role.
bool is_job_supervisor_role(int argc, char** argv);

}  // namespace zazava::process
