#include "desktop/agent/broker/broker_options.h"

#include <algorithm>
#include <charconv>

#include "common/text/unicode_text.h"
#include "desktop/agent/session/broker_launch.h"

namespace zazava::agent {

std::optional<std::uint64_t> parse_broker_millis(std::string_view text) {
  std::string_view digits = text::trim_white_space(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

namespace {

std::chrono::milliseconds resolve_millis(
    std::span<const std::string> args, std::size_t position, const char* variable,
    std::chrono::milliseconds fallback,
    const std::function<std::optional<std::string>(const char*)>& env) {
  if (args.size() > position) {
    if (auto value = parse_broker_millis(args[position])) return std::chrono::milliseconds(*value);
  }
  if (auto text = env(variable); text && text::is_valid_utf8(*text)) {
    if (auto value = parse_broker_millis(*text)) return std::chrono::milliseconds(*value);
  }
  return fallback;
}

}  // namespace

std::expected<BrokerOptions, std::string> parse_broker_options(
    std::span<const std::string> args,
    const std::function<std::optional<std::string>(const char*)>& env) {
  if (args.size() < 3 || args[2].empty()) {
    return std::unexpected(std::string("missing workspace session broker info path"));
  }
  BrokerOptions options;
  options.info_path = args[2];
  // Never the working directory: the info file holds the token.
  if (!options.info_path.is_absolute()) {
    return std::unexpected(std::string("workspace session broker info path must be absolute"));
  }
  auto token = env(kBrokerTokenVariable);
  if (!token || text::trim_white_space(*token).empty()) {
    return std::unexpected(std::string("missing workspace session broker token"));
  }
  options.token = std::move(*token);
  options.idle_timeout =
      resolve_millis(args, 3, kBrokerIdleTimeoutVariable, kDefaultBrokerIdleTimeout, env);
  options.poll_interval =
      std::max(resolve_millis(args, 4, kBrokerIdlePollVariable, kDefaultBrokerIdlePoll, env),
               kMinimumBrokerIdlePoll);
  return options;
}

}  // namespace zazava::agent
