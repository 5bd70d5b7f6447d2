#include "desktop/platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cerrno>
#include <cstring>
#include <thread>

#include "common/log/log.h"
#include "common/process/line_reader.h"
#include "common/util/private_folder.h"

namespace zazava::platform {

namespace asio = boost::asio;
namespace json = boost::json;
using local_stream = asio::local::stream_protocol;

namespace {

constexpr std::string_view kLogTarget = "zazava_lib::platform::single_instance";
constexpr auto kConnectionTimeout = std::chrono::seconds(5);
constexpr std::string_view kAck = "ok\n";
// More than any Unix socket path can hold (sun_path is 108 bytes).
constexpr std::size_t kMaxSocketPathBytes = 4096;

std::string errno_text() {
  return std::strerror(errno);
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) {
    return std::unexpected(fmt::format("socket path too long: {}", text));
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string encode_request(const LaunchRequest& request) {
  json::array args;
  for (const auto& a : request.args)
    args.emplace_back(a);
  return json::serialize(json::object{{"args", std::move(args)}, {"cwd", request.cwd}}) + "\n";
}

std::optional<LaunchRequest> decode_request(std::string_view line) {
  boost::system::error_code ec;
  json::value value = json::parse(line, ec);
  if (ec || !value.is_object()) return std::nullopt;
  const auto& o = value.as_object();
  const auto* args = o.if_contains("args");
  const auto* cwd = o.if_contains("cwd");
  if (args == nullptr || !args->is_array() || cwd == nullptr || !cwd->is_string()) {
    return std::nullopt;
  }
  LaunchRequest request;
  for (const auto& a : args->as_array()) {
    if (!a.is_string()) return std::nullopt;
    request.args.emplace_back(a.as_string());
  }
  request.cwd = std::string(cwd->as_string());
  return request;
}

// The socket path the primary wrote into the lock file: one line, none
// until the primary has written all of it.
std::optional<std::filesystem::path> published_socket_path(const std::filesystem::path& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text(kMaxSocketPathBytes, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(n));
  const auto end = text.find('\n');
  if (end == std::string::npos || end == 0) return std::nullopt;
  return std::filesystem::path(text.substr(0, end));
}

std::expected<void, std::string> publish_socket_path(int lock_fd,
                                                     const std::filesystem::path& socket_path) {
  const std::string line = socket_path.string() + "\n";
  if (::ftruncate(lock_fd, 0) != 0 ||
      ::pwrite(lock_fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    return std::unexpected(errno_text());
  }
  return {};
}

// The secondary side: blocking, it runs before anything else of the program.
std::expected<void, std::string> hand_over(const std::filesystem::path& lock_path,
                                           const LaunchRequest& request,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string last_error = "it has not published its socket";
  std::filesystem::path socket_path;
  while (true) {
    auto published = published_socket_path(lock_path);
    if (!published) {
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    socket_path = *published;
    auto address = socket_address(socket_path);
    if (!address) return std::unexpected(address.error());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected("socket: " + errno_text());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      const std::string message = encode_request(request);
      std::size_t sent = 0;
      while (sent < message.size()) {
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      std::string answer;
      while (sent == message.size() && answer.size() < kAck.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[8];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
      }
      ::close(fd);
      if (answer.starts_with(kAck)) return {};
      last_error = "no acknowledgement";
    } else {
      last_error = errno_text();
      ::close(fd);
    }
    // The primary may hold the lock but not listen yet.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::unexpected(
      fmt::format("the running instance did not answer at {}: {}",
                  socket_path.empty() ? lock_path.string() : socket_path.string(), last_error));
}

}  // namespace

struct PrimaryInstance::Server : std::enable_shared_from_this<Server> {
  Server(asio::any_io_executor ex, int listen_fd, LaunchHandler h)
      : acceptor(ex, local_stream(), listen_fd), handler(std::move(h)) {}

  asio::awaitable<void> accept_loop() {
    auto self = shared_from_this();
    while (acceptor.is_open()) {
      boost::system::error_code ec;
      local_stream::socket socket =
          co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) break;
      if (ec) continue;
      asio::co_spawn(acceptor.get_executor(), serve_one(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> serve_one(local_stream::socket socket) {
    auto self = shared_from_this();
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::getuid()) {
      log::logger(kLogTarget)
          ->warn("[zazava single-instance] refused a launch from uid={}", peer.uid);
      co_return;
    }
    // A client that never finishes its line must not hold the socket.
    asio::steady_timer deadline(socket.get_executor());
    deadline.expires_after(kConnectionTimeout);
    deadline.async_wait([&socket](boost::system::error_code ec) {
      if (!ec) socket.close();
    });
    process::LineReader reader(socket, kMaxLaunchRequestBytes);
    auto line = co_await reader.next();
    deadline.cancel();
    if (!line || !*line) co_return;
    auto request = decode_request(**line);
    if (!request) {
      log::logger(kLogTarget)->warn("[zazava single-instance] unreadable launch request");
      co_return;
    }
    boost::system::error_code ec;
    co_await asio::async_write(socket, asio::buffer(kAck.data(), kAck.size()),
                               asio::redirect_error(asio::use_awaitable, ec));
    if (handler) handler(std::move(*request));
  }

  local_stream::acceptor acceptor;
  LaunchHandler handler;
};

PrimaryInstance::PrimaryInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), listen_fd_(listen_fd), socket_path_(std::move(socket_path)) {}

PrimaryInstance::PrimaryInstance(PrimaryInstance&& other) noexcept
    : lock_fd_(std::exchange(other.lock_fd_, -1)),
      listen_fd_(std::exchange(other.listen_fd_, -1)),
      socket_path_(std::move(other.socket_path_)),
      server_(std::move(other.server_)) {}

PrimaryInstance::~PrimaryInstance() {
  if (server_) {
    boost::system::error_code ignored;
    server_->acceptor.close(ignored);
  } else if (listen_fd_ >= 0) {
    ::close(listen_fd_);
  }
  if (lock_fd_ >= 0) {
    // Remove the socket while still holding the lock, so that no newcomer
    // sees a socket without a listener.
    std::error_code ec;
    if (!socket_path_.empty()) std::filesystem::remove(socket_path_, ec);
    ::close(lock_fd_);
  }
}

void PrimaryInstance::serve(asio::any_io_executor executor, LaunchHandler handler) {
  if (server_ || listen_fd_ < 0) return;
  server_ = std::make_shared<Server>(executor, std::exchange(listen_fd_, -1), std::move(handler));
  asio::co_spawn(executor, server_->accept_loop(), asio::detached);
}

std::expected<std::variant<PrimaryInstance, HandedOff>, std::string> claim_single_instance(
    const InstancePlaces& places, const LaunchRequest& this_launch,
    std::chrono::milliseconds timeout) {
  for (const auto& dir : {places.lock_dir, places.socket_dir}) {
    if (auto made = ensure_private_dir(dir); !made) return std::unexpected(made.error());
  }
  const auto lock_path = places.lock_dir / kInstanceLockFile;
  const auto socket_path = places.socket_dir / kInstanceSocketFile;
  int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd < 0) {
    return std::unexpected(fmt::format("failed to open {}: {}", lock_path.string(), errno_text()));
  }
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(lock_fd);
    if (err != EWOULDBLOCK) {
      return std::unexpected(
          fmt::format("failed to lock {}: {}", lock_path.string(), std::strerror(err)));
    }
    auto handed = hand_over(lock_path, this_launch, timeout);
    if (!handed) return std::unexpected(handed.error());
    return HandedOff{};
  }

  auto address = socket_address(socket_path);
  if (!address) {
    ::close(lock_fd);
    return std::unexpected(address.error());
  }
  // We hold the lock: a socket file left there belongs to a dead instance.
  std::error_code ec;
  std::filesystem::remove(socket_path, ec);
  int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0 ||
      ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
      ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listen_fd, 16) != 0) {
    std::string error =
        fmt::format("failed to listen on {}: {}", socket_path.string(), errno_text());
    if (listen_fd >= 0) ::close(listen_fd);
    ::close(lock_fd);
    return std::unexpected(std::move(error));
  }
  if (auto published = publish_socket_path(lock_fd, socket_path); !published) {
    ::close(listen_fd);
    std::filesystem::remove(socket_path, ec);
    ::close(lock_fd);
    return std::unexpected(
        fmt::format("failed to write {}: {}", lock_path.string(), published.error()));
  }
  return PrimaryInstance(lock_fd, listen_fd, socket_path);
}

}  // namespace zazava::platform
