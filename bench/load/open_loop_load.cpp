#include "bench/load/open_loop_load.h"

#include "bench/load/http_scan.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace zazava::bench {
namespace {

using Clock = std::chrono::steady_clock;

double sorted_percentile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::expected<int, std::string> connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return std::unexpected("connect to port " + std::to_string(port) + ": " + why);
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

struct Connection {
  int fd = -1;
  bool busy = false;
  std::uint64_t request = 0;
  bool got_first_byte = false;
  std::string in;
};

}  // namespace

double LoadResult::percentile(double q) const {
  return sorted_percentile(latencies_ms, q);
}

double LoadResult::first_byte_percentile(double q) const {
  return sorted_percentile(first_byte_ms, q);
}

double LoadResult::answered_per_s() const {
  return seconds > 0 ? static_cast<double>(latencies_ms.size()) / seconds : 0;
}

std::expected<LoadResult, std::string> run_open_loop(const LoadLevel& level) {
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  std::vector<Connection> connections(static_cast<std::size_t>(level.connections));
  const auto close_all = [&] {
    for (auto& connection : connections)
      if (connection.fd >= 0) ::close(connection.fd);
    ::close(epoll);
  };
  const auto open = [&](std::size_t index) -> std::expected<void, std::string> {
    auto fd = connect_to(level.port);
    if (!fd) return std::unexpected(fd.error());
    connections[index] = Connection{};
    connections[index].fd = *fd;
    epoll_event event{.events = EPOLLIN, .data = {.u64 = index}};
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, *fd, &event);
    return {};
  };
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (auto opened = open(i); !opened) {
      close_all();
      return std::unexpected(opened.error());
    }
  }

  LoadResult result;
  result.scheduled = static_cast<std::uint64_t>(
      level.rate_per_s * std::chrono::duration<double>(level.duration).count());
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / level.rate_per_s));
  result.latencies_ms.reserve(result.scheduled);
  result.first_byte_ms.reserve(result.scheduled);
  // Started a little ahead so that the first sends are not late already.
  const auto start = Clock::now() + std::chrono::milliseconds(5);
  const auto scheduled_at = [&](std::uint64_t n) { return start + interval * n; };
  const auto give_up = start + level.duration + level.grace;
  std::deque<std::uint64_t> waiting;  // due, but every connection is busy
  std::vector<std::size_t> idle(connections.size());
  for (std::size_t i = 0; i < idle.size(); ++i)
    idle[i] = i;
  std::uint64_t next = 0;
  std::uint64_t finished = 0;
  Clock::time_point last_answer = start;
  epoll_event events[256];
  char chunk[65536];

  const auto finish = [&](Connection& connection, std::size_t index, bool ok) {
    const auto now = Clock::now();
    if (ok) {
      result.latencies_ms.push_back(ms_between(scheduled_at(connection.request), now));
      last_answer = now;
    } else {
      ++result.failed;
    }
    ++finished;
    connection.busy = false;
    connection.in.clear();
    idle.push_back(index);
  };

  while (finished < result.scheduled) {
    const auto now = Clock::now();
    if (now > give_up) break;
    while (next < result.scheduled && scheduled_at(next) <= now)
      waiting.push_back(next++);
    while (!waiting.empty() && !idle.empty()) {
      const std::size_t index = idle.back();
      idle.pop_back();
      auto& connection = connections[index];
      connection.busy = true;
      connection.got_first_byte = false;
      connection.request = waiting.front();
      waiting.pop_front();
      // An idle keep-alive connection has an empty send buffer, so the
      // small request goes out whole.
      const auto sent =
          ::send(connection.fd, level.request.data(), level.request.size(), MSG_NOSIGNAL);
      if (sent != static_cast<ssize_t>(level.request.size())) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
        ::close(connection.fd);
        finish(connection, index, false);
        idle.pop_back();
        if (auto opened = open(index); !opened) {
          close_all();
          return std::unexpected(opened.error());
        }
        idle.push_back(index);
      }
    }
    const int ready = ::epoll_wait(epoll, events, 256, 0);
    for (int i = 0; i < ready; ++i) {
      const auto index = static_cast<std::size_t>(events[i].data.u64);
      auto& connection = connections[index];
      const auto received = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (received < 0 && errno == EAGAIN) continue;
      if (received <= 0) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, connection.fd, nullptr);
        ::close(connection.fd);
        const bool was_busy = connection.busy;
        if (was_busy) {
          finish(connection, index, false);
          idle.pop_back();
        } else {
          std::erase(idle, index);
        }
        if (auto opened = open(index); !opened) {
          close_all();
          return std::unexpected(opened.error());
        }
        idle.push_back(index);
        continue;
      }
      if (!connection.busy) continue;
      if (!connection.got_first_byte) {
        connection.got_first_byte = true;
        result.first_byte_ms.push_back(ms_between(scheduled_at(connection.request), Clock::now()));
      }
      connection.in.append(chunk, static_cast<std::size_t>(received));
      if (const auto size = complete_message_size(connection.in)) {
        const bool ok = connection.in.starts_with("HTTP/1.1 200");
        finish(connection, index, ok);
      }
    }
  }
  result.unanswered = result.scheduled - finished;
  result.seconds = std::chrono::duration<double>(last_answer - start).count();
  close_all();
  return result;
}

}  // namespace zazava::bench
