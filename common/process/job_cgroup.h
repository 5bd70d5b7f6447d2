#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zazava::process {

// A cgroup v2 of a job supervisor's own, made below the supervisor's current
// cgroup where the machine lets us (a delegated subtree, or root): the
// program joins it before it runs anything, so every descendant is a member
// whatever session, group or parent it ends up with, and cgroup.kill (Linux
// 5.14) ends them all at once, forks in flight included. Where no such
// cgroup can be made the supervisor's subreaper walk does the whole work.
class JobCgroup {
 public:
  // Makes "zazava-job-PID" below this process's cgroup v2; nothing when
  // there is no cgroup v2 or it may not be written.
  static std::optional<JobCgroup> create();

  // Moves the calling process into the cgroup; false when refused.
  bool join_self() const;
  // Kills every member (cgroup.kill); false when the kernel has no
  // cgroup.kill.
  bool kill_members() const;
  // Removes the cgroup and any cgroups below it once their members are gone
  // (waits briefly for the kernel to see them go).
  void remove() const;

  const std::string& path() const { return path_; }

 private:
  explicit JobCgroup(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// Where the cgroup v2 hierarchy is mounted (/sys/fs/cgroup, or
// /sys/fs/cgroup/unified on hybrid machines).
std::optional<std::string> cgroup_v2_mount();

// The cgroup v2 path of `pid` ("/user.slice/..."), from /proc/PID/cgroup.
std::optional<std::string> cgroup_v2_path_of(pid_t pid);

}  // namespace zazava::process
