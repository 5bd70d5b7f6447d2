#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/process/environment.h"

namespace zazava::platform {

inline constexpr const char* kDefaultChromiumExecutable = "/usr/bin/chromium";

enum class HeadlessMode {
  automatic,  // headless when neither DISPLAY nor WAYLAND_DISPLAY is set
  always,     // tests
  never,
};

// A window's outer rectangle in screen pixels.
struct WindowBounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowBounds&) const = default;
};

// How the UI browser is started.
struct BrowserLaunchOptions {
  std::filesystem::path executable = kDefaultChromiumExecutable;
  // The browser's own profile folder (created 0700), under the app data folder.
  std::filesystem::path profile_dir;
  HeadlessMode headless = HeadlessMode::automatic;
  // Further browser arguments (the user's or a test harness's), appended
  // after ours so that they can override.
  std::vector<std::string> extra_args;
  // A TCP debugging port, only when one was configured explicitly: it hands
  // every page to any local process, so it is never opened by default.
  std::optional<std::uint16_t> remote_debugging_port;
  // The browser's environment; unset = ours without ZAZAVA_* variables.
  std::optional<process::Environment> env;
  // Where the browser's own stdout/stderr go; unset = discarded.
  std::optional<std::filesystem::path> browser_log_file;
  // Start the browser inside the runtime job (the desktop does; tests that
  // have no job may not).
  bool join_runtime_job = true;
};

// True when the browser must run headless under `mode` in environment `env`.
bool should_run_headless(HeadlessMode mode, const process::Environment& env);

// The page the browser opens first, before we attach and navigate it.
inline constexpr const char* kBlankAppPage = "data:text/html,";

// The browser's command line (without the program). `headless` as decided by
// should_run_headless; `first_window` places the app window the browser
// opens at start (headful only; a hidden one starts off-screen).
std::vector<std::string> chromium_arguments(const BrowserLaunchOptions& options, bool headless,
                                            const std::optional<WindowBounds>& first_window,
                                            bool first_window_visible, bool running_as_root);

// Off-screen position used to hide windows where minimising is not honoured
// (no window manager).
inline constexpr int kOffScreenCoordinate = -32000;

}  // namespace zazava::platform
