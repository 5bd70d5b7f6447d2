#pragma once

#include "common/net/application.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <system_error>
#include <vector>

namespace zazava::net {

namespace detail {
class ServerCore;
}

struct ServerOptions {
  // Time a new connection has to send its first request head, and an idle
  // keep-alive connection its next one.
  std::chrono::milliseconds request_head_timeout{5000};
  std::chrono::milliseconds keep_alive_timeout{5000};
  // Time a request body may take to arrive once a handler asks for it.
  std::chrono::milliseconds body_timeout{60000};
  // Time one write to the client may take.
  std::chrono::milliseconds write_timeout{60000};
  // How long a graceful stop waits for requests in flight before it closes
  // the connections that are left.
  std::chrono::milliseconds shutdown_timeout{30000};
  // Request heads above this size end the connection.
  std::uint32_t max_header_bytes = 64 * 1024;
  // A body that no handler read is skipped when it is at most this large, so
  // that the connection can be kept; a larger one ends the connection.
  std::uint64_t max_discarded_body_bytes = 64 * 1024;
  // Connections beyond this number are closed as soon as they are accepted.
  std::size_t max_connections = 25'600;
  int listen_backlog = 1024;
};

// Asks a running server to stop. Copies may be kept by any task.
class StopHandle {
 public:
  StopHandle() = default;
  explicit StopHandle(std::shared_ptr<detail::ServerCore> core) : core_(std::move(core)) {}

  // Graceful: stop accepting, close idle connections, ask streamed answers to
  // end (EventStream::request_end), let requests in flight finish within the
  // shutdown time-out, then close what is left. Otherwise
  // close everything at once. Completes when the server has stopped; at once
  // when it already has. Several requests may overlap; the first one decides.
  boost::asio::awaitable<void> stop(bool graceful = true) const;
  // The same without waiting for the outcome.
  void request_stop(bool graceful = true) const;

  explicit operator bool() const noexcept { return core_ != nullptr; }

 private:
  std::shared_ptr<detail::ServerCore> core_;
};

// HTTP/1.1 server over plain TCP. Each connection runs as one coroutine on
// its own strand of `executor`; requests pass through the application's
// layers to its router.
class HttpServer {
 public:
  HttpServer(boost::asio::any_io_executor executor, std::shared_ptr<const Application> app,
             ServerOptions options = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens on one address (no address reuse, not inherited by
  // child processes). May be called for several addresses before start().
  std::expected<void, std::error_code> listen(const boost::asio::ip::tcp::endpoint& endpoint);
  std::vector<boost::asio::ip::tcp::endpoint> local_endpoints() const;

  // Starts accepting on every listening socket.
  void start();

  StopHandle stop_handle() const;

  // Completes when the server has stopped.
  boost::asio::awaitable<void> wait_stopped() const;

  // Connections open at this moment (for tests and diagnostics).
  std::size_t open_connections() const;

 private:
  std::shared_ptr<detail::ServerCore> core_;
};

}  // namespace zazava::net
