#pragma once
// One subscribed connection of the broker: a bounded queue of stream-event
// lines between the session's publisher, which never waits, and the
// connection's writer. A subscriber whose queue overflows is dropped (its
// connection is closed; the desktop's subscription ends and its session
// layer reopens it), so a stalled client cannot grow the broker's memory.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

namespace zazava::agent {

namespace asio = boost::asio;

inline constexpr std::size_t kSubscriberQueueEvents = 16'384;
inline constexpr std::size_t kSubscriberQueueBytes = 64 * 1024 * 1024;

using StreamLine = std::shared_ptr<const std::string>;

class BrokerSubscriber {
 public:
  explicit BrokerSubscriber(asio::any_io_executor executor) : doorbell_(std::move(executor), 1) {}

  enum class Push { queued, gone, overflow };
  // Never waits. `overflow` closes the subscriber (the line is not queued).
  Push push(StreamLine line);

  // The lines queued now (at least one; waits for it), at most `max_lines`;
  // empty once the subscriber is closed.
  asio::awaitable<std::vector<StreamLine>> next_batch(std::size_t max_lines);

  // Ends the subscription; queued lines are dropped. The first reason stays.
  void close(std::string reason);
  std::optional<std::string> close_reason() const;
  std::size_t queued_events() const;
  std::size_t queued_bytes() const;

 private:
  mutable std::mutex mutex_;
  std::deque<StreamLine> lines_;
  std::size_t bytes_ = 0;
  std::optional<std::string> closed_reason_;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> doorbell_;
};

}  // namespace zazava::agent
