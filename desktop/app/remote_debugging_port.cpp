#include "desktop/app/remote_debugging_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <vector>

#include "common/process/environment.h"
#include "common/text/unicode_text.h"

namespace zazava::app {
namespace {

constexpr std::array<std::string_view, 2> kPortOptions = {"--remote-debugging-port",
                                                          "--browser-remote-debugging-port"};

// Splits at Unicode white space.
std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text::find_white_space(text, pos);
    if (end > pos) tokens.emplace_back(text.substr(pos, end - pos));
    if (end >= text.size()) break;
    // Step over the white-space character (one UTF-8 sequence).
    std::size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
      ++next;
    pos = next;
  }
  return tokens;
}

std::optional<std::string> valid_env(std::string_view name) {
  auto value = process::get_env(std::string(name).c_str());
  if (!value || !text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint16_t> parse_port_value(std::string_view text) {
  std::string_view rest = text::trim_white_space(text);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  if (value == 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::string> read_webview2_additional_browser_arguments() {
  auto value = valid_env(kWebView2ArgumentsVariable);
  if (!value) return std::nullopt;
  std::string_view trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::uint16_t> port_from_argument_tokens(std::span<const std::string> tokens) {
  bool value_expected = false;
  for (const std::string& raw : tokens) {
    std::string_view token = text::trim_white_space(raw);
    if (value_expected && !token.starts_with("--")) return parse_port_value(token);
    value_expected = false;
    for (std::string_view option : kPortOptions) {
      if (!token.starts_with(option)) continue;
      if (token.size() == option.size()) {
        value_expected = true;
      } else if (token[option.size()] == '=') {
        return parse_port_value(token.substr(option.size() + 1));
      }
      break;  // any other character after the option: the token does not count
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> explicit_remote_debugging_port(const PortSources& sources) {
  if (sources.webview2_arguments) {
    auto tokens = split_white_space(*sources.webview2_arguments);
    if (auto port = port_from_argument_tokens(tokens)) return port;
  }
  if (auto port = port_from_argument_tokens(sources.command_line)) return port;
  if (sources.port_variable) {
    if (auto port = parse_port_value(*sources.port_variable)) return port;
  }
  if (sources.setting && *sources.setting != 0) return sources.setting;
  return std::nullopt;
}

std::optional<std::uint16_t> pick_free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  std::optional<std::uint16_t> port;
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::listen(fd, 1) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    std::uint16_t assigned = ntohs(address.sin_port);
    if (assigned != 0) port = assigned;
  }
  ::close(fd);
  return port;
}

std::optional<std::uint16_t> resolve_browser_remote_debugging_port(const PortSources& sources) {
  if (auto port = explicit_remote_debugging_port(sources)) return port;
  return pick_free_loopback_port();
}

PortSources process_port_sources(std::span<const std::string> command_line,
                                 std::optional<std::uint16_t> setting) {
  return PortSources{read_webview2_additional_browser_arguments(), command_line,
                     valid_env(kRemoteDebuggingPortVariable), setting};
}

}  // namespace zazava::app
