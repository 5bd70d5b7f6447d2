#include "desktop/app/desktop_run.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <variant>

#include "common/log/log.h"
#include "common/process/environment.h"
#include "common/process/runtime_job.h"
#include "common/text/unicode_text.h"
#include "common/util/private_folder.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/resource_dir.h"

namespace zazava::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kFatalExitStatus = 101;

auto app_logger() {
  return log::logger("zazava_lib");
}

void log_crash_reporting() {
  auto dsn = process::get_env("ZAZAVA_SENTRY_DSN");
  if (dsn && text::is_valid_utf8(*dsn) && !text::trim_white_space(*dsn).empty()) {
    // No crash reporter is linked on Linux; the DSN is only acknowledged.
    app_logger()->info("[zazava sentry] initializing with DSN from env");
  } else {
    app_logger()->info("[zazava sentry] no ZAZAVA_SENTRY_DSN set, crash reporting disabled");
  }
}

std::terminate_handler previous_terminate = nullptr;

// Logs what ended the process, then hands over to the earlier handler.
[[noreturn]] void log_panic_hook() {
  std::string what = "unknown failure";
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      what = error.what();
    } catch (...) {
    }
  }
  app_logger()->error("[zazava app] panic: {}", what);
  log::flush_logs();
  if (previous_terminate) previous_terminate();
  std::abort();
}

// What the generated application context would hold; built on a thread with
// an 8 MiB stack, as the front-end context needs deep recursion.
struct AppContext {
  platform::AppPaths paths;
};

std::optional<AppContext> build_app_context_on_large_stack(const process::Environment& env) {
  struct Job {
    const process::Environment* env;
    std::optional<AppContext> context;
  } job{&env, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* raw) -> void* {
        auto* job = static_cast<Job*>(raw);
        job->context = AppContext{platform::resolve_app_paths(*job->env)};
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(kFatalExitStatus);
  }
  pthread_join(thread, nullptr);
  return job.context;
}

std::string current_directory() {
  std::error_code error;
  auto cwd = std::filesystem::current_path(error);
  return error ? std::string(".") : cwd.string();
}

}  // namespace

int run_desktop(const std::vector<std::string>& args) {
  // Until the loop's signal set catches them, the signals that ask the
  // program to end wait (blocked) instead of ending it without its exit
  // steps. Threads started meanwhile keep them blocked, so they reach the
  // main thread; children get an empty mask at their spawn.
  sigset_t exit_signals;
  ::sigemptyset(&exit_signals);
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::sigaddset(&exit_signals, sig);
  ::pthread_sigmask(SIG_BLOCK, &exit_signals, nullptr);
  process::init_runtime_job("Zazava main");
  const process::Environment env = process::current_environment();
  auto context = build_app_context_on_large_stack(env);
  if (!context) {
    std::fprintf(stderr, "generated context failed during creation\n");
    return kFatalExitStatus;
  }
  const platform::AppPaths& paths = context->paths;
  log::LogSettings log_settings;
  log_settings.folder = paths.log_dir;
  log_settings.file_stem = "zazava";
  log_settings.webview_file_stem = "zazava-webview";
  // The libraries that log through spdlog's default logger write as the app.
  log_settings.default_target = "zazava_lib";
  if (auto logging = log::init_logging(log_settings); !logging) {
    std::fprintf(stderr, "zazava: logging unavailable: %s\n", logging.error().c_str());
  }
  log_crash_reporting();
  previous_terminate = std::set_terminate(log_panic_hook);

  if (auto data_dir = ensure_private_dir(paths.data_dir); !data_dir) {
    app_logger()->warn("[zazava app] failed to prepare app data folder: {}", data_dir.error());
  }

  DesktopApp app(args, paths, resolve_resource_dir(env, running_executable()),
                 development_web_dir(env));
  ::pthread_sigmask(SIG_UNBLOCK, &exit_signals, nullptr);
  ShellPlugins& plugins = app.plugins();
  // 1. Single instance: a later launch hands its arguments over and ends.
  platform::LaunchRequest launch{std::vector<std::string>(args.begin() + 1, args.end()),
                                 current_directory()};
  // The lock sits beside the documents it guards, so that a launch with
  // another runtime folder (XDG_RUNTIME_DIR unset, say) still meets it
  // before it reads or writes any of them.
  auto claimed = platform::claim_single_instance({paths.data_dir, paths.runtime_dir}, launch);
  if (!claimed) {
    std::fprintf(stderr, "zazava: single instance check failed: %s\n", claimed.error().c_str());
    return 1;
  }
  if (std::holds_alternative<platform::HandedOff>(*claimed)) return 0;
  plugins.single_instance.emplace(std::move(std::get<platform::PrimaryInstance>(*claimed)));
  plugins.single_instance->serve(app.io().get_executor(), [&app](platform::LaunchRequest request) {
    app.handle_second_instance(std::move(request));
  });
  // 2-10. The other shell layers, in their order (no http plug-in: the
  // front end's requests go through the command bridge; no updater yet).
  // Desktop entries name the program by its absolute path: argv[0] may be
  // relative to a folder the session does not start in.
  platform::ShellContext shell{paths, running_executable(), "Zazava", env};
  plugins.deep_links = platform::make_linux_deep_links(shell, launch.args);
  plugins.autostart = platform::make_linux_autostart(shell);
  plugins.dialogs = platform::make_linux_dialogs(shell);
  plugins.notifications = platform::make_linux_notifier(shell);
  plugins.opener = platform::make_linux_opener(shell);
  plugins.process_control =
      platform::make_linux_process_control([&app](int code) { app.request_exit(code); });

  const int status = app.run();
  // A restart asked for by the front end replaces this process once the
  // exit steps have run; the lock, the socket and the job close on exec.
  if (auto failed = platform::finish_restart_if_requested(*plugins.process_control,
                                                          shell.executable, launch.args)) {
    app_logger()->error("[zazava app] {}", *failed);
    log::flush_logs();
    return kFatalExitStatus;
  }
  return status;
}

}  // namespace zazava::app
