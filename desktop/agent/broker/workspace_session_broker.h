#pragma once
// The workspace session broker process: the helper role of the desktop
// executable that owns the `codex app-server` children of detached sessions,
// so that they outlive the windows and desktop tasks that opened them. It
// listens on a fresh port of 127.0.0.1, publishes port and token in its info
// file (0600, written atomically) and serves one request per connection.
// It ends after an answered "shutdown", when it has had no session and no
// connection for the idle time-out, or when the desktop that started it is
// gone (the owner watchdog of its role, and the desktop's runtime job); its
// own runtime job ends its agents with it.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "desktop/agent/broker/broker_options.h"

namespace zazava::agent {

// Bound of one request line (a turn's parameters, images included).
inline constexpr std::size_t kMaxBrokerRequestLineBytes = 64 * 1024 * 1024;
// A client has this long to send its request line.
inline constexpr std::chrono::seconds kBrokerRequestReadTimeout{60};
// After an answered "shutdown", the process ends this much later.
inline constexpr std::chrono::milliseconds kBrokerShutdownExitDelay{80};

// Runs the broker until it ends the process; returns only the text of a
// start-up (or accept) failure.
std::string run_workspace_session_broker(BrokerOptions options);

// Removes the info file only while it still names this broker (pid and
// token); a file that does not parse is removed too.
void remove_own_broker_info(const std::filesystem::path& info_path, std::uint32_t pid,
                            const std::string& token);

}  // namespace zazava::agent
