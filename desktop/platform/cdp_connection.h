#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/json/object.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zazava::platform {

namespace asio = boost::asio;

// The answer to one DevTools call: the result object, or the error text
// ("<method>: <message> (code N)", "browser connection closed", a time-out).
using CdpResult = std::expected<boost::json::object, std::string>;

// An event of the browser or of one attached target (`session_id` set).
struct CdpEvent {
  std::string method;
  boost::json::object params;
  std::string session_id;
};

inline constexpr auto kDefaultCdpCallTimeout = std::chrono::seconds(30);
// Screenshots and PDFs come back base64 in one message; bound it anyway.
inline constexpr std::size_t kMaxCdpMessageBytes = 256u * 1024 * 1024;

// A Chrome DevTools Protocol client over --remote-debugging-pipe: we write
// NUL-terminated JSON messages to the browser's fd 3 and read them from its
// fd 4. Requests carry increasing ids; answers complete the matching call;
// everything else is an event. Target sessions use the flat mode
// (Target.attachToTarget with flatten), so a call names its session by id.
//
// Not thread-safe: create it on a strand (or a one-thread io_context) and use
// it only from there; handlers run there too.
class CdpConnection : public std::enable_shared_from_this<CdpConnection> {
 public:
  using EventHandler = std::function<void(const CdpEvent&)>;
  using ClosedHandler = std::function<void(const std::string& reason)>;

  static std::shared_ptr<CdpConnection> create(asio::any_io_executor executor,
                                               asio::posix::stream_descriptor to_browser,
                                               asio::posix::stream_descriptor from_browser);
  ~CdpConnection();

  // Starts reading.
  void start(EventHandler on_event, ClosedHandler on_closed);

  // One call; `session_id` empty = the browser itself. Must be awaited on
  // the connection's executor.
  asio::awaitable<CdpResult> call(std::string method, boost::json::object params = {},
                                  std::string session_id = {},
                                  std::chrono::milliseconds timeout = kDefaultCdpCallTimeout);

  // Fails every pending call and stops reading; idempotent.
  void close(const std::string& reason = "browser connection closed");
  bool is_open() const { return open_; }
  asio::any_io_executor executor() const { return executor_; }

 private:
  // One call in flight: its waiter sleeps on `wake` until the answer, the
  // end of the connection or its deadline.
  struct Pending {
    explicit Pending(const asio::any_io_executor& ex) : wake(ex) {}
    asio::steady_timer wake;
    std::string method;
    std::optional<CdpResult> result;
  };

  CdpConnection(asio::any_io_executor executor, asio::posix::stream_descriptor to_browser,
                asio::posix::stream_descriptor from_browser);
  asio::awaitable<void> read_loop();
  asio::awaitable<void> write_loop();
  void handle_message(std::string_view text);

  asio::any_io_executor executor_;
  asio::posix::stream_descriptor to_browser_;
  asio::posix::stream_descriptor from_browser_;
  EventHandler on_event_;
  ClosedHandler on_closed_;
  std::map<std::int64_t, std::shared_ptr<Pending>> pending_;
  std::string close_reason_;
  std::deque<std::string> outgoing_;
  bool writing_ = false;
  bool open_ = true;
  std::int64_t next_id_ = 1;
};

}  // namespace zazava::platform
