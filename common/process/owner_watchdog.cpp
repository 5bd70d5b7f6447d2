#include "common/process/owner_watchdog.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace zazava::process {

namespace {

constexpr auto kOwnerCheckInterval = std::chrono::seconds(2);
constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::string_view kJobLogTarget = "zazava_lib::process_utils::windows_job";

// State letter of /proc/PID/stat ('Z' for a zombie); nothing when absent.
std::optional<char> process_state(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/stat", pid));
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name is in parentheses and may itself hold ") ".
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
  return stat[close + 2];
}

void run_owner_watchdog(std::uint32_t owner_pid, std::optional<std::string> owner_exe,
                        std::string label) {
  while (true) {
    std::this_thread::sleep_for(kOwnerCheckInterval);
    if (is_owner_process_alive(owner_pid, owner_exe)) continue;
    log::logger(kJobLogTarget)
        ->warn("[zazava lifecycle] owner process is gone; stopping {} owner_pid={}", label,
               owner_pid);
    log::flush_logs();
    std::_Exit(0);
  }
}

}  // namespace

void set_owner_process_env(Environment& env) {
  env[kOwnerPidVariable] = std::to_string(::getpid());
  if (auto exe = process_image_path(::getpid())) env[kOwnerExeVariable] = exe->string();
}

std::optional<std::uint32_t> parse_owner_pid(std::string_view text) {
  text = zazava::text::trim_white_space(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

std::optional<std::filesystem::path> process_image_path(pid_t pid) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", pid), ec);
  if (ec || target.empty()) return std::nullopt;
  std::string text = target.string();
  if (text.ends_with(kDeletedSuffix)) text.resize(text.size() - kDeletedSuffix.size());
  return std::filesystem::path(text);
}

bool is_owner_process_alive(std::uint32_t pid, const std::optional<std::string>& owner_exe) {
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) {
    return false;
  }
  const auto owner = static_cast<pid_t>(pid);
  if (::kill(owner, 0) != 0 && errno == ESRCH) return false;
  auto state = process_state(owner);
  if (!state || *state == 'Z' || *state == 'X') return false;
  if (!owner_exe || zazava::text::trim_white_space(*owner_exe).empty()) return true;

  auto image = process_image_path(owner);
  if (!image) return false;
  std::error_code ec;
  std::filesystem::path expected = std::filesystem::weakly_canonical(*owner_exe, ec);
  if (ec) expected = std::filesystem::path(*owner_exe).lexically_normal();
  return image->lexically_normal() == expected.lexically_normal();
}

std::optional<OwnerProcess> owner_from_environment() {
  auto pid_text = get_env(kOwnerPidVariable);
  if (!pid_text) return std::nullopt;
  auto owner_pid = parse_owner_pid(*pid_text);
  if (!owner_pid) return std::nullopt;
  std::optional<std::string> owner_exe = get_env(kOwnerExeVariable);
  if (owner_exe && zazava::text::trim_white_space(*owner_exe).empty()) owner_exe.reset();
  return OwnerProcess{*owner_pid, std::move(owner_exe)};
}

void spawn_owner_watchdog(std::string_view label) {
  static std::atomic<bool> started{false};
  auto owner = owner_from_environment();
  if (!owner) return;
  if (started.exchange(true)) return;
  try {
    std::thread watchdog(run_owner_watchdog, owner->pid, owner->exe, std::string(label));
    // Thread names are limited to 15 bytes on Linux.
    std::string name = fmt::format("{}-owner-watchdog", label).substr(0, 15);
    ::pthread_setname_np(watchdog.native_handle(), name.c_str());
    watchdog.detach();
  } catch (const std::system_error&) {
    // Without a thread the helper runs without a watchdog.
  }
}

}  // namespace zazava::process
