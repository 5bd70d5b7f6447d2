#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/process/environment.h"

namespace zazava::process {

// Names of the owner environment that a desktop gives its children.
inline constexpr const char* kOwnerPidVariable = "ZAZAVA_OWNER_PID";
inline constexpr const char* kOwnerExeVariable = "ZAZAVA_OWNER_EXE";

// Puts this process's id and executable path into a child's environment
// (the path only when it can be read). Never fails.
void set_owner_process_env(Environment& env);

// The owner pid rule: trimmed, optional leading "+", decimal, fits in 32
// bits, not 0.
std::optional<std::uint32_t> parse_owner_pid(std::string_view text);

// The full path of a running process's executable ("/proc/PID/exe"), with the
// " (deleted)" mark of a replaced binary removed; nothing when unreadable.
std::optional<std::filesystem::path> process_image_path(pid_t pid);

// True when `pid` names a live (not zombie) process and, when `owner_exe` is
// set and not blank, that process runs `owner_exe` (compared as paths after
// resolving symlinks; case-sensitive). An unreadable executable path counts
// as a reused pid.
bool is_owner_process_alive(std::uint32_t pid, const std::optional<std::string>& owner_exe);

// The owner this process's environment names (ZAZAVA_OWNER_PID, with
// ZAZAVA_OWNER_EXE when not blank), if any.
struct OwnerProcess {
  std::uint32_t pid = 0;
  std::optional<std::string> exe;
};
std::optional<OwnerProcess> owner_from_environment();

// Called first by a helper role: reads the owner environment and, when it
// names an owner, starts one detached thread that checks every 2 s and ends
// this process with status 0 once the owner is gone. Starts at most one.
void spawn_owner_watchdog(std::string_view label);

}  // namespace zazava::process
