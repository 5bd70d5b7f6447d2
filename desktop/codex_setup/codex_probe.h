#pragma once

// Short runs of the local `codex` program: `codex --version` (the probe that
// the update check, the installer and the doctor rely on) and the doctor's
// `codex app-server --help`. Both start `codex` through resolve_codex_command
// and allow themselves 5 seconds; a child still running then is killed.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "desktop/codex_setup/codex_environment.h"

namespace zazava::codex_setup {

inline constexpr std::chrono::milliseconds kCodexProbeTimeout{5'000};
inline constexpr std::string_view kCodexNotFound =
    "Codex CLI not found. Install Codex and ensure `codex` is on your PATH.";
inline constexpr std::string_view kCodexProbeTimedOut = "Timed out while checking Codex CLI.";

// The trimmed output of `codex --version` (none when it printed nothing), or
// one of the texts: kCodexNotFound, the system's text for another failure to
// start, kCodexProbeTimedOut, "Codex CLI failed to start: {stderr or stdout}"
// or "Codex CLI failed to start.". Runs on the calling coroutine's executor.
boost::asio::awaitable<std::expected<std::optional<std::string>, std::string>> probe_codex_version(
    const std::optional<std::string>& configured, const CodexEnvironment& env);

// True when `codex app-server --help` ends with exit code 0 within 5 seconds.
boost::asio::awaitable<bool> probe_codex_app_server(const std::optional<std::string>& configured,
                                                    const CodexEnvironment& env);

}  // namespace zazava::codex_setup
