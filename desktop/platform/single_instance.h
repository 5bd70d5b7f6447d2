#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zazava::platform {

// A launch of the program: its arguments (without the program path) and the
// working directory it was started in.
struct LaunchRequest {
  std::vector<std::string> args;
  std::string cwd;
};

inline constexpr const char* kInstanceLockFile = "instance.lock";
inline constexpr const char* kInstanceSocketFile = "instance.sock";
// A launch request larger than this is refused (argument lists are small).
inline constexpr std::size_t kMaxLaunchRequestBytes = 1024 * 1024;

// Where an instance keeps its lock and its socket.
struct InstancePlaces {
  // The lock file's folder: the folder of the documents the instance owns
  // (the app data folder). Every launch that would touch those documents
  // meets this one lock, whatever its environment says of runtime folders.
  std::filesystem::path lock_dir;
  // The socket's folder (the runtime folder). Its path is written into the
  // lock file, where later launches read it.
  std::filesystem::path socket_dir;
};

// Another instance runs and has taken this launch's request: exit with 0.
struct HandedOff {};

// The running instance: holds the lock and listens for later launches.
class PrimaryInstance {
 public:
  using LaunchHandler = std::function<void(LaunchRequest)>;

  PrimaryInstance(PrimaryInstance&&) noexcept;
  PrimaryInstance& operator=(PrimaryInstance&&) = delete;
  // Removes the socket and releases the lock: a later launch becomes primary.
  ~PrimaryInstance();

  // Accepts launch requests on `executor`; `handler` runs there, once per
  // later launch. Connections from other users are refused.
  void serve(boost::asio::any_io_executor executor, LaunchHandler handler);
  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  friend std::expected<std::variant<PrimaryInstance, HandedOff>, std::string> claim_single_instance(
      const InstancePlaces&, const LaunchRequest&, std::chrono::milliseconds);
  PrimaryInstance(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  struct Server;

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::filesystem::path socket_path_;
  std::shared_ptr<Server> server_;
};

// Decides whether this process is the one instance. Both folders are created
// 0700. The first process takes the lock, listens on its socket and writes
// the socket's path into the lock file: it is the primary. A later one reads
// that path, sends `this_launch` to the primary, waits up to `timeout` for
// its acknowledgement and gets HandedOff. Fails when a folder cannot be used
// or the running instance does not answer.
std::expected<std::variant<PrimaryInstance, HandedOff>, std::string> claim_single_instance(
    const InstancePlaces& places, const LaunchRequest& this_launch,
    std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace zazava::platform
