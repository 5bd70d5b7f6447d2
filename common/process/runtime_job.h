#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "common/process/child_process.h"

namespace zazava::process {

// The runtime job: every child the desktop starts ends with the desktop,
// grandchildren included, however the desktop ends (kill -9 too).
//
// Linux has no job objects. In an executable that runs the job supervisor
// role (enable_runtime_job_supervisor), every child spawned into the job
// runs under a supervisor of its own (job_supervisor.h): a subreaper that
// outlives us, kills and reaps the child's whole tree once we are gone, and
// so also ends what a process group cannot hold (commands that start a
// session of their own, double-forked daemons).
//
// Elsewhere, and as the base for every job, it is built from:
//  - a keeper process, forked once, that leads a process group of its own
//    (the job's group) and holds the read end of a pipe whose write end only
//    this process holds. When this process ends for any reason the pipe reads
//    EOF and the keeper kills the whole group with SIGKILL;
//  - every child spawned into the job without a supervisor joins that group
//    (its own children inherit it);
//  - every child gets PR_SET_PDEATHSIG = SIGKILL as a second line;
//  - this process is a child subreaper, so orphaned grandchildren are
//    re-parented to us (and reaped by the orphan reaper) instead of escaping
//    to init while we run.
//
// Created at most once per process; a failure is remembered and not retried.

// Makes sure the job exists and logs the outcome with `label`
// ("[zazava lifecycle] initialized runtime job label=...").
void init_runtime_job(std::string_view label);

// The job's process group, creating the job on first use.
std::expected<pid_t, std::string> runtime_job_process_group();

// Children spawned into the job from now on run under a job supervisor of
// this executable. Call from main() of a program that dispatches the
// supervisor role (is_job_supervisor_role / run_job_supervisor).
void enable_runtime_job_supervisor();

// Prepares a spawn to run inside the job: under a job supervisor when they
// are enabled, otherwise in the job's group when the job exists; always sets
// PR_SET_PDEATHSIG to SIGKILL. Call before
// spawn_process; a child cannot be moved into the group once it has started
// its program, so this is where a child becomes a member.
void place_in_runtime_job(SpawnOptions& options);

// Checks that a freshly spawned child is a member of the job (supervised, or
// in the job's group); fails with the remembered job failure, or when the
// child was spawned outside the job.
std::expected<void, std::string> assign_process_to_runtime_job(const ChildProcess& child,
                                                               std::string_view display_name);

// Reaps children of ours that ended and that no ChildProcess owns (orphans
// re-parented to us as subreaper, detached children). Runs by itself on a
// thread of the job; public for tests.
void reap_orphans();

}  // namespace zazava::process
