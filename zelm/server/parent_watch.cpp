#include "zelm/server/parent_watch.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace zelm::server {

std::optional<std::uint32_t> parse_parent_pid(std::string_view text) {
  text = zazava::text::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::pair<std::string, std::uint32_t>> read_parent_pid(const config::EnvLookup& env) {
  for (const char* name : {"ZAZAVA_ZELM_PARENT_PID", "ZAZAVA_PARENT_PID"}) {
    if (auto value = env(name)) {
      if (auto pid = parse_parent_pid(*value)) return std::pair{std::string(name), *pid};
    }
  }
  return std::nullopt;
}

std::optional<std::string> normalize_executable_path(std::string_view path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(std::filesystem::path(path), ec);
  if (ec) return std::nullopt;
  std::string text = zazava::text::to_valid_utf8(canonical.string());
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool parent_is_alive(std::uint32_t pid, const std::optional<std::string>& expected_executable) {
  const std::filesystem::path proc = std::filesystem::path("/proc") / std::to_string(pid);
  std::error_code ec;
  if (!std::filesystem::exists(proc, ec)) return false;
  // A zombie has ended: it only waits for its own parent to collect it.
  if (std::ifstream stat(proc / "stat"); stat) {
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
      return false;
  }
  if (!expected_executable) return true;
  const auto executable = std::filesystem::read_symlink(proc / "exe", ec);
  if (ec) return false;
  const auto normalized = normalize_executable_path(executable.string());
  return normalized && *normalized == *expected_executable;
}

boost::asio::awaitable<void> watch_parent(zazava::net::StopHandle stop, std::uint32_t pid,
                                          std::optional<std::string> expected_executable,
                                          std::chrono::milliseconds interval) {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
  while (parent_is_alive(pid, expected_executable)) {
    timer.expires_after(interval);
    co_await timer.async_wait(boost::asio::use_awaitable);
  }
  zazava::log::logger("varrow::server::http")
      ->info("Zazava parent process is gone; stopping Zelm sidecar parent_pid={}", pid);
  co_await stop.stop(true);
}

}  // namespace zelm::server
