#include "desktop/platform/browser_launch.h"

#include <fmt/format.h>
#include <algorithm>

namespace zazava::platform {

namespace {

bool env_set(const process::Environment& env, std::string_view name) {
  auto it = env.find(name);
  return it != env.end() && !it->second.empty();
}

// Arguments every UI browser gets. The machine may have no network; the
// browser must not phone home, and our pages must keep running while their
// window is hidden (the main window loads before it is shown).
constexpr const char* kBaseArguments[] = {
    "--remote-debugging-pipe",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-default-apps",
    "--disable-extensions",
    "--password-store=basic",
    "--disable-renderer-backgrounding",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
};

}  // namespace

bool should_run_headless(HeadlessMode mode, const process::Environment& env) {
  switch (mode) {
    case HeadlessMode::always:
      return true;
    case HeadlessMode::never:
      return false;
    case HeadlessMode::automatic:
      break;
  }
  return !env_set(env, "DISPLAY") && !env_set(env, "WAYLAND_DISPLAY");
}

std::vector<std::string> chromium_arguments(const BrowserLaunchOptions& options, bool headless,
                                            const std::optional<WindowBounds>& first_window,
                                            bool first_window_visible, bool running_as_root) {
  std::vector<std::string> args(std::begin(kBaseArguments), std::end(kBaseArguments));
  args.push_back("--user-data-dir=" + options.profile_dir.string());
  // The browser's sandbox refuses to start as root; everywhere else it stays on.
  if (running_as_root) args.push_back("--no-sandbox");
  if (headless) {
    args.push_back("--headless");
    args.push_back("--disable-gpu");
  }
  if (first_window) {
    args.push_back(fmt::format("--window-size={},{}", first_window->width, first_window->height));
  }
  if (!first_window_visible && !headless) {
    args.push_back(
        fmt::format("--window-position={},{}", kOffScreenCoordinate, kOffScreenCoordinate));
  } else if (first_window) {
    args.push_back(fmt::format("--window-position={},{}", first_window->left, first_window->top));
  }
  const bool extra_names_port = std::any_of(
      options.extra_args.begin(), options.extra_args.end(),
      [](const std::string& a) { return a.find("--remote-debugging-port") != std::string::npos; });
  if (options.remote_debugging_port && !extra_names_port) {
    args.push_back(fmt::format("--remote-debugging-port={}", *options.remote_debugging_port));
  }
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
  // Headless ignores --app and opens its first page from the command line.
  if (headless) {
    args.push_back(kBlankAppPage);
  } else {
    args.push_back(fmt::format("--app={}", kBlankAppPage));
  }
  return args;
}

}  // namespace zazava::platform
