#include "common/process/job_cgroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

namespace zazava::process {

namespace {

constexpr int kRemoveAttempts = 100;
constexpr auto kRemoveRetryDelay = std::chrono::milliseconds(10);

}  // namespace

std::optional<std::string> cgroup_v2_mount() {
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    // ID PARENT MAJ:MIN ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE ...
    const auto separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream after(line.substr(separator + 3));
    std::string fstype;
    after >> fstype;
    if (fstype != "cgroup2") continue;
    std::istringstream before(line.substr(0, separator));
    std::string id, parent, device, root, mount_point;
    if (before >> id >> parent >> device >> root >> mount_point && root == "/") return mount_point;
  }
  return std::nullopt;
}

namespace {

bool write_text(const std::string& file, std::string_view text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Removes `path` and the cgroups below it, deepest first: the supervisors of
// nested jobs (a broker's agents) were killed with their members and could
// not remove their own.
void remove_cgroup_tree(const std::string& path) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    std::error_code type_error;
    if (entry.is_directory(type_error)) remove_cgroup_tree(entry.path().string());
  }
  // The kernel may still count members that were just reaped.
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    if (::rmdir(path.c_str()) == 0 || errno != EBUSY) return;
    std::this_thread::sleep_for(kRemoveRetryDelay);
  }
}

}  // namespace

std::optional<std::string> cgroup_v2_path_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("0::")) return line.substr(3);
  }
  return std::nullopt;
}

std::optional<JobCgroup> JobCgroup::create() {
  auto mount = cgroup_v2_mount();
  auto own = cgroup_v2_path_of(::getpid());
  if (!mount || !own) return std::nullopt;
  std::string parent = *mount + (*own == "/" ? "" : *own);
  std::string path = parent + "/zazava-job-" + std::to_string(::getpid());
  if (::mkdir(path.c_str(), 0755) != 0) return std::nullopt;
  return JobCgroup(std::move(path));
}

bool JobCgroup::join_self() const {
  return write_text(path_ + "/cgroup.procs", "0");
}

bool JobCgroup::kill_members() const {
  return write_text(path_ + "/cgroup.kill", "1");
}

void JobCgroup::remove() const {
  remove_cgroup_tree(path_);
}

}  // namespace zazava::process
