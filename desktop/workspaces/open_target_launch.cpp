// The process-wide list of open targets and the opening of a workspace in
// one of them.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "common/log/log.h"
#include "common/process/child_process.h"
#include "desktop/workspaces/open_targets.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

auto open_target_logger() {
  return log::logger("zazava_lib::open_target");
}

// Discovery never fails: whatever goes wrong only shortens the list.
std::vector<OpenTarget> discover_safely() {
  try {
    return discover_open_targets(process::current_environment());
  } catch (const std::exception& error) {
    open_target_logger()->warn("[zazava open-target] discovery failed: {}", error.what());
    return {};
  }
}

class OpenTargetCache {
 public:
  static OpenTargetCache& instance() {
    static OpenTargetCache* cache = new OpenTargetCache();  // lives until the process ends
    return *cache;
  }

  std::vector<OpenTarget> get(std::chrono::milliseconds wait) {
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    if (!targets_ && discovering_) {
      if (!changed_.wait_for(lock, wait, [&] { return targets_ || !discovering_; })) {
        open_target_logger()->warn(
            "[zazava open-target] discovery still running after {} ms; answering without targets",
            wait.count());
        return {};
      }
    }
    if (targets_) return *targets_;
    discovering_ = true;
    lock.unlock();
    auto found = discover_safely();
    lock.lock();
    targets_ = found;
    discovering_ = false;
    changed_.notify_all();
    open_target_logger()->info("[zazava open-target] discovered targets count={} elapsed_ms={}",
                               found.size(), elapsed_ms(started));
    return found;
  }

  void preload() {
    {
      std::lock_guard lock(mutex_);
      if (discovering_ || targets_) return;
      discovering_ = true;
    }
    try {
      std::thread([this] {
        pthread_setname_np(pthread_self(), "zazava-otarget");
        const auto started = std::chrono::steady_clock::now();
        auto found = discover_safely();
        const auto count = found.size();
        {
          std::lock_guard lock(mutex_);
          targets_ = std::move(found);
          discovering_ = false;
        }
        changed_.notify_all();
        open_target_logger()->info("[zazava open-target] preloaded targets count={} elapsed_ms={}",
                                   count, elapsed_ms(started));
      }).detach();
    } catch (const std::system_error& error) {
      {
        std::lock_guard lock(mutex_);
        discovering_ = false;
      }
      changed_.notify_all();
      open_target_logger()->warn("[zazava open-target] failed to start preload thread: {}",
                                 error.what());
    }
  }

 private:
  static long long elapsed_ms(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started)
        .count();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::vector<OpenTarget>> targets_;
  bool discovering_ = false;
};

// The arguments that make a terminal emulator start in `path`.
std::vector<std::string> terminal_arguments(const fs::path& program, const std::string& path) {
  std::error_code error;
  const fs::path real = fs::canonical(program, error);
  const std::string name = (error ? program : real).filename().string();
  if (name.starts_with("gnome-terminal") || name.starts_with("xfce4-terminal") ||
      name.starts_with("mate-terminal") || name.starts_with("tilix")) {
    return {"--working-directory=" + path};
  }
  if (name.starts_with("konsole")) return {"--workdir", path};
  if (name.starts_with("kitty")) return {"--directory", path};
  if (name.starts_with("alacritty")) return {"--working-directory", path};
  if (name.starts_with("wezterm")) return {"start", "--cwd", path};
  return {};  // xterm and others start in their working folder
}

}  // namespace

std::vector<OpenTarget> cached_open_targets(std::chrono::milliseconds wait) {
  return OpenTargetCache::instance().get(wait);
}

void spawn_open_target_preload() {
  OpenTargetCache::instance().preload();
}

LaunchRequest open_target_launch_request(const OpenTarget& target, const std::string& path) {
  LaunchRequest request;
  request.program = target.executable_path ? *target.executable_path : target.command.value_or("");
  if (target.id == "file-explorer") {
    request.args = {path};
  } else if (target.id == "terminal") {
    request.args = terminal_arguments(request.program, path);
    request.working_dir = path;
  } else {
    request.args = target.args;
    request.args.push_back(path);
    request.working_dir = path;
  }
  return request;
}

std::expected<void, std::string> launch_detached_program(const LaunchRequest& request) {
  process::SpawnOptions options;
  options.program = request.program;
  options.args = request.args;
  options.working_dir = request.working_dir;
  process::Environment env = process::current_environment();
  process::strip_zazava_variables(env);
  // A bare name is looked up in the absolute PATH folders only.
  if (request.program.find('/') == std::string::npos) {
    auto path = env.find("PATH");
    auto found = find_executable_on_path(request.program,
                                         path == env.end() ? std::string_view() : path->second);
    if (!found)
      return std::unexpected("failed to launch " + request.program + ": program not found");
    options.program = *found;
    options.argv0 = request.program;
  }
  options.env = std::move(env);
  options.stdin_ = process::Stdio::null();
  options.stdout_ = process::Stdio::null();
  options.stderr_ = process::Stdio::null();
  options.group = process::ProcessGroup::new_session();
  boost::asio::io_context context;
  auto child = process::spawn_process(context.get_executor(), options);
  if (!child) return std::unexpected("failed to launch " + request.program + ": " + child.error());
  child->detach();
  return {};
}

std::expected<void, std::string> open_workspace_in_target(const std::vector<OpenTarget>& targets,
                                                          std::string_view workspace_id,
                                                          std::string_view target_id,
                                                          const std::string& path) {
  auto target = std::ranges::find_if(
      targets, [&](const OpenTarget& item) { return item.id == target_id && item.available; });
  if (target == targets.end()) {
    return std::unexpected("open target not available: " + std::string(target_id));
  }
  open_target_logger()->info(
      "[zazava open-target] opening workspace_id={} target_id={} kind={} source={} path={}",
      workspace_id, target->id, target->kind, target->source, path);
  if (!target->executable_path && !target->command) {
    return std::unexpected("open target has no executable: " + target->id);
  }
  return launch_detached_program(open_target_launch_request(*target, path));
}

}  // namespace zazava::workspaces
