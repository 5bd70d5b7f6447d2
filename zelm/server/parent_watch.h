#pragma once

#include "common/net/http_server.h"
#include "zelm/config/environment.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zelm::server {

inline constexpr std::chrono::seconds kParentPollInterval{2};

// A process id (not 0) from "+", digits and surrounding white space.
std::optional<std::uint32_t> parse_parent_pid(std::string_view text);

// (variable name, pid) from ZAZAVA_ZELM_PARENT_PID, else ZAZAVA_PARENT_PID.
std::optional<std::pair<std::string, std::uint32_t>> read_parent_pid(const config::EnvLookup& env);

// The canonical path of an existing file with ASCII letters lower-cased.
std::optional<std::string> normalize_executable_path(std::string_view path);

// True while a process with `pid` exists and, when `expected_executable` is
// given, runs that executable.
bool parent_is_alive(std::uint32_t pid, const std::optional<std::string>& expected_executable);

// Checks at once and then every two seconds; when the parent is gone, logs
// and stops the server gracefully, then ends.
boost::asio::awaitable<void> watch_parent(zazava::net::StopHandle stop, std::uint32_t pid,
                                          std::optional<std::string> expected_executable,
                                          std::chrono::milliseconds interval = kParentPollInterval);

}  // namespace zelm::server
