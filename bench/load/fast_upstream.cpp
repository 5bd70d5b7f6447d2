#include "bench/load/fast_upstream.h"

#include "bench/load/cpu_pinning.h"
#include "bench/load/http_scan.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <stdexcept>
#include <unordered_map>

namespace zazava::bench {
namespace {

struct Connection {
  std::string in;
  std::string out;
  bool waiting_to_write = false;
};

}  // namespace

std::string FastUpstream::http_answer(std::string_view content_type, std::string_view body) {
  return fmt::format(
      "HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: "
      "keep-alive\r\n\r\n{}",
      content_type, body.size(), body);
}

FastUpstream::FastUpstream(PreparedAnswers answers, int cpu) : answers_(std::move(answers)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 1024) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the fake upstream could not listen");
  port_ = ntohs(address.sin_port);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (const int fd : {listener_, wake_}) {
    epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
  thread_ = std::thread([this, cpu] {
    if (cpu >= 0) (void)pin_current_thread({cpu});
    serve();
  });
}

FastUpstream::~FastUpstream() {
  stopping_ = true;
  const std::uint64_t one = 1;
  (void)::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(wake_);
  ::close(epoll_);
  ::close(listener_);
}

void FastUpstream::serve() {
  std::unordered_map<int, Connection> connections;
  const auto drop = [&](int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections.erase(fd);
  };
  // Writes what is queued; waits for EPOLLOUT only when the socket is full.
  const auto flush = [&](int fd, Connection& connection) {
    while (!connection.out.empty()) {
      const auto sent = ::send(fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno != EAGAIN) return false;
        if (!connection.waiting_to_write) {
          epoll_event event{.events = EPOLLIN | EPOLLOUT, .data = {.fd = fd}};
          ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
          connection.waiting_to_write = true;
        }
        return true;
      }
      connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    if (connection.waiting_to_write) {
      epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
      ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event);
      connection.waiting_to_write = false;
    }
    return true;
  };
  const auto answer = [&](Connection& connection) {
    while (const auto size = complete_message_size(connection.in)) {
      const std::string_view request(connection.in.data(), *size);
      const auto path_start = request.find(' ') + 1;
      const std::string path(
          request.substr(path_start, request.find(' ', path_start) - path_start));
      const bool stream = request.find("\"stream\":true") != std::string_view::npos;
      const auto& table = stream ? answers_.stream : answers_.whole;
      const auto found = table.find(path);
      connection.out += found != table.end()
                            ? found->second
                            : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      connection.in.erase(0, *size);
    }
  };
  epoll_event events[256];
  char chunk[65536];
  while (!stopping_) {
    const int ready = ::epoll_wait(epoll_, events, 256, -1);
    for (int i = 0; i < ready; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) continue;
      if (fd == listener_) {
        for (int client; (client = ::accept4(listener_, nullptr, nullptr,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
          const int on = 1;
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
          epoll_event event{.events = EPOLLIN, .data = {.fd = client}};
          ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client, &event);
          connections[client];
        }
        continue;
      }
      auto& connection = connections[fd];
      if (events[i].events & EPOLLOUT) {
        if (!flush(fd, connection)) drop(fd);
        continue;
      }
      const auto received = ::recv(fd, chunk, sizeof chunk, 0);
      if (received <= 0) {
        if (received < 0 && errno == EAGAIN) continue;
        drop(fd);
        continue;
      }
      connection.in.append(chunk, static_cast<std::size_t>(received));
      answer(connection);
      if (!flush(fd, connection)) drop(fd);
    }
  }
  for (const auto& [fd, connection] : connections)
    ::close(fd);
}

}  // namespace zazava::bench
