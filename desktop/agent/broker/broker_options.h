#pragma once
// The broker's command line and environment:
//   zazava __workspace_session_broker INFO_PATH [IDLE_TIMEOUT_MS [IDLE_POLL_MS]]
// with the token in ZAZAVA_SESSION_BROKER_TOKEN (a command line is readable
// by every local user; the environment is not).

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zazava::agent {

inline constexpr std::chrono::milliseconds kDefaultBrokerIdleTimeout{90'000};
inline constexpr std::chrono::milliseconds kDefaultBrokerIdlePoll{10'000};
inline constexpr std::chrono::milliseconds kMinimumBrokerIdlePoll{100};
inline constexpr const char* kBrokerIdleTimeoutVariable = "ZAZAVA_SESSION_BROKER_IDLE_TIMEOUT_MS";
inline constexpr const char* kBrokerIdlePollVariable = "ZAZAVA_SESSION_BROKER_IDLE_POLL_MS";

struct BrokerOptions {
  std::filesystem::path info_path;
  std::string token;
  std::chrono::milliseconds idle_timeout = kDefaultBrokerIdleTimeout;
  // Never below kMinimumBrokerIdlePoll.
  std::chrono::milliseconds poll_interval = kDefaultBrokerIdlePoll;
};

// A usable number of milliseconds: trimmed, an optional "+", decimal digits
// that fit 64 bits, not zero.
std::optional<std::uint64_t> parse_broker_millis(std::string_view text);

// `args` are the process arguments (program path first, the role second);
// `env` reads one variable.
std::expected<BrokerOptions, std::string> parse_broker_options(
    std::span<const std::string> args,
    const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace zazava::agent
