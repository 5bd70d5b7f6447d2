#pragma once

// What the desktop does when it is asked to end (the exit request: last
// window closed, tray quit, SIGTERM, SIGINT) and when its loop ends: the
// exit steps, strictly one after the other, once.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

namespace zazava::app {

struct AppState;

inline constexpr std::string_view kMobileCoreInfoFile = "zazava-mobile-core.json";

// The exit steps in their order, by name (for logs and tests).
inline constexpr std::string_view kExitSteps[] = {"remove-mobile-core-info", "account-gateway",
                                                  "zelm", "mobile-gateway"};

// Deletes the mobile core's info file when it names this process.
void remove_mobile_core_info_file(const std::filesystem::path& data_dir);

// Runs the four exit steps in order, each finished before the next starts;
// `state` may be null (start-up did not get that far).
boost::asio::awaitable<void> run_exit_steps(std::shared_ptr<AppState> state);

void log_exit_requested(std::optional<int> code);
void log_run_loop_exit();
// Logs the window events worth a line (close requested, destroyed, focus
// lost); `event` is their diagnostic form.
void log_window_event(std::string_view label, std::string_view event);

}  // namespace zazava::app
