#pragma once

#include "common/net/websocket.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zazava::net {

// A WebSocket session whose outgoing messages any thread may queue. Messages
// leave in the order they were queued. The queue is bounded in messages and
// bytes: a peer that stops reading must neither make senders wait nor grow
// memory, so overflowing the queue ends the connection.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
 public:
  struct Limits {
    std::size_t max_queued_messages = 4096;
    std::size_t max_queued_bytes = 64 * 1024 * 1024;
  };

  // Folds messages that were queued together into one message, so that a
  // writer that fell behind catches up with one frame instead of many (each
  // frame costs the peer a task of its own). Without it, or when a single
  // message is queued, every message leaves as it was queued.
  struct Joining {
    std::function<std::string(std::span<std::string> messages)> join;
    // A joined message grows no further once it holds this many bytes.
    std::size_t max_bytes = 1024 * 1024;
  };

  // Called for every message read, on the session's strand; the next message
  // is read only after the returned task has finished.
  using MessageHandler = std::function<boost::asio::awaitable<void>(std::string message)>;

  // `ws` must stay valid until run() returns (it does inside a session).
  static std::shared_ptr<WebSocketConnection> create(WebSocket& ws, Limits limits, Joining joining);
  static std::shared_ptr<WebSocketConnection> create(WebSocket& ws, Limits limits) {
    return create(ws, limits, Joining{});
  }
  static std::shared_ptr<WebSocketConnection> create(WebSocket& ws) { return create(ws, Limits{}); }

  WebSocketConnection(const WebSocketConnection&) = delete;
  WebSocketConnection& operator=(const WebSocketConnection&) = delete;

  // Any thread. Queues one text message. False when the connection has ended
  // or the queue was full (the connection then ends).
  bool send(std::string text);

  // Any thread. Ends the connection at once (the TCP connection is closed);
  // what is still queued is dropped.
  void close();

  bool is_open() const noexcept { return !closing_.load(); }

  // Runs the session: reads messages for `on_message` while a writer sends
  // the queue. Returns when the peer has gone, close() was called or the
  // connection failed; after that send() only returns false.
  boost::asio::awaitable<void> run(MessageHandler on_message);

 private:
  using Queue =
      boost::asio::experimental::concurrent_channel<void(boost::system::error_code, std::string)>;

  WebSocketConnection(WebSocket& ws, Limits limits, Joining joining);

  boost::asio::awaitable<void> write_queue();
  // `first` and whatever else is queued now, joined (on the strand).
  std::string take_ready(std::string first);
  void close_on_strand();

  WebSocket* ws_;
  boost::asio::any_io_executor strand_;
  Limits limits_;
  Joining joining_;
  Queue queue_;
  std::atomic<std::size_t> queued_bytes_{0};
  std::atomic<bool> closing_{false};
  // On the strand only.
  bool running_ = false;
};

}  // namespace zazava::net
