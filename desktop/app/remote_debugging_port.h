#pragma once

// The Chromium remote-debugging port: settled once at start-up from, in
// order, WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, our own command line,
// ZAZAVA_BROWSER_REMOTE_DEBUGGING_PORT, the setting, and a free loopback port.
//
// Two trust levels: the built-in browser (the agent's pages) gets the settled
// port; the UI browser gets a port only when one of the first four sources
// named it explicitly, because an open port hands every native command to
// any local process.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zazava::app {

inline constexpr std::string_view kWebView2ArgumentsVariable =
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr std::string_view kRemoteDebuggingPortVariable =
    "ZAZAVA_BROWSER_REMOTE_DEBUGGING_PORT";

// Trimmed, an optional single leading "+", decimal, 1..65535.
std::optional<std::uint16_t> parse_port_value(std::string_view text);

// The variable's value trimmed; none when unset, not UTF-8 or blank.
std::optional<std::string> read_webview2_additional_browser_arguments();

// The port named by "--remote-debugging-port" or
// "--browser-remote-debugging-port" (with "=value" or the value as the next
// token) among `tokens`; each token is trimmed first. An invalid value ends
// the search without a port.
std::optional<std::uint16_t> port_from_argument_tokens(std::span<const std::string> tokens);

// Where the sources come from (the process's by default; tests pass theirs).
struct PortSources {
  std::optional<std::string> webview2_arguments;
  std::span<const std::string> command_line;  // without the program path
  std::optional<std::string> port_variable;
  std::optional<std::uint16_t> setting;
};

// The first four sources only: a port that someone configured.
std::optional<std::uint16_t> explicit_remote_debugging_port(const PortSources& sources);

// A port the system hands out on 127.0.0.1 (released at once).
std::optional<std::uint16_t> pick_free_loopback_port();

// The settled port: the explicit one, else a free loopback port.
std::optional<std::uint16_t> resolve_browser_remote_debugging_port(const PortSources& sources);

// The sources of this process, with `setting` from the settings record.
PortSources process_port_sources(std::span<const std::string> command_line,
                                 std::optional<std::uint16_t> setting);

}  // namespace zazava::app
