#pragma once
// Small asynchronous building blocks of agent sessions: a mutex that can be
// held across co_await, a one-shot reply slot and a bounded broadcast channel.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/util/async_mutex.h"

namespace zazava::agent {

namespace asio = boost::asio;

// A mutex for coroutines (common/util/async_mutex.h).
using AsyncMutex = ::zazava::AsyncMutex;

// One value passed once from a sender to a waiting receiver. A sender that is
// dropped without sending closes the slot, so the receiver learns it.
template <class T>
class OneShot {
  using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code, T)>;

 public:
  class Sender {
   public:
    Sender() = default;
    explicit Sender(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
      close();
      channel_ = std::move(other.channel_);
      return *this;
    }
    ~Sender() { close(); }

    // False when the receiver is gone.
    bool send(T value) {
      auto channel = std::exchange(channel_, nullptr);
      return channel && channel->try_send(boost::system::error_code{}, std::move(value));
    }

   private:
    void close() {
      if (auto channel = std::exchange(channel_, nullptr)) channel->close();
    }
    std::shared_ptr<Channel> channel_;
  };

  explicit OneShot(asio::any_io_executor executor)
      : channel_(std::make_shared<Channel>(std::move(executor), 1)) {}

  Sender sender() { return Sender(channel_); }
  Channel& channel() { return *channel_; }

 private:
  std::shared_ptr<Channel> channel_;
};

// A bounded broadcast: every receiver sees every value sent after it
// subscribed; a receiver that falls more than `capacity` values behind loses
// the oldest ones. Sending never waits; with no receiver the value is dropped.
template <class T>
class BroadcastChannel {
  struct Doorbell {
    explicit Doorbell(asio::any_io_executor executor) : channel(std::move(executor), 1) {}
    asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
  };
  struct Shared {
    explicit Shared(std::size_t cap) : capacity(cap) {}
    std::mutex mutex;
    std::deque<T> values;
    std::uint64_t first_index = 0;  // index of values.front()
    std::size_t capacity;
    std::vector<std::weak_ptr<Doorbell>> doorbells;
    bool closed = false;
  };

 public:
  explicit BroadcastChannel(std::size_t capacity) : shared_(std::make_shared<Shared>(capacity)) {}

  class Receiver {
   public:
    // The next value; nothing once the channel is closed and drained.
    // `lagged` counts values lost because the receiver fell behind.
    asio::awaitable<std::optional<T>> receive() {
      while (true) {
        if (auto value = try_receive()) co_return value;
        {
          std::lock_guard lock(shared_->mutex);
          if (shared_->closed && next_ >= shared_->first_index + shared_->values.size()) {
            co_return std::nullopt;
          }
        }
        co_await doorbell_->channel.async_receive(asio::as_tuple(asio::use_awaitable));
      }
    }

    std::optional<T> try_receive() {
      std::lock_guard lock(shared_->mutex);
      if (next_ < shared_->first_index) {
        lagged_ += shared_->first_index - next_;
        next_ = shared_->first_index;
      }
      const std::uint64_t end = shared_->first_index + shared_->values.size();
      if (next_ >= end) return std::nullopt;
      return shared_->values[next_++ - shared_->first_index];
    }

    std::uint64_t lagged() const { return lagged_; }

    // True once the channel is closed and this receiver has taken every value.
    bool closed() const {
      std::lock_guard lock(shared_->mutex);
      return shared_->closed && next_ >= shared_->first_index + shared_->values.size();
    }

   private:
    friend class BroadcastChannel;
    Receiver(std::shared_ptr<Shared> shared, std::shared_ptr<Doorbell> doorbell, std::uint64_t next)
        : shared_(std::move(shared)), doorbell_(std::move(doorbell)), next_(next) {}
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Doorbell> doorbell_;
    std::uint64_t next_;
    std::uint64_t lagged_ = 0;
  };

  Receiver subscribe(asio::any_io_executor executor) {
    auto doorbell = std::make_shared<Doorbell>(std::move(executor));
    std::lock_guard lock(shared_->mutex);
    shared_->doorbells.push_back(doorbell);
    return Receiver(shared_, std::move(doorbell), shared_->first_index + shared_->values.size());
  }

  void send(T value) {
    std::vector<std::shared_ptr<Doorbell>> ring;
    {
      std::lock_guard lock(shared_->mutex);
      std::erase_if(shared_->doorbells, [&](const std::weak_ptr<Doorbell>& weak) {
        auto bell = weak.lock();
        if (!bell) return true;
        ring.push_back(std::move(bell));
        return false;
      });
      if (ring.empty()) {
        // Nobody listens: keep nothing, but keep the numbering going.
        shared_->first_index += shared_->values.size() + 1;
        shared_->values.clear();
        return;
      }
      shared_->values.push_back(std::move(value));
      while (shared_->values.size() > shared_->capacity) {
        shared_->values.pop_front();
        ++shared_->first_index;
      }
    }
    for (auto& bell : ring)
      bell->channel.try_send(boost::system::error_code{});
  }

  void close() {
    std::vector<std::shared_ptr<Doorbell>> ring;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
      for (auto& weak : shared_->doorbells) {
        if (auto bell = weak.lock()) ring.push_back(std::move(bell));
      }
    }
    for (auto& bell : ring)
      bell->channel.try_send(boost::system::error_code{});
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// An unbounded queue with one consumer and any number of producers: sending
// never waits. The consumer learns the end once close() was called and the
// queue is drained.
template <class T>
class UnboundedQueue {
 public:
  explicit UnboundedQueue(asio::any_io_executor executor) : doorbell_(std::move(executor), 1) {}

  void send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      values_.push_back(std::move(value));
    }
    doorbell_.try_send(boost::system::error_code{});
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    doorbell_.try_send(boost::system::error_code{});
  }

  // The next value; nothing at the end.
  asio::awaitable<std::optional<T>> receive() {
    while (true) {
      {
        std::lock_guard lock(mutex_);
        if (!values_.empty()) {
          T value = std::move(values_.front());
          values_.pop_front();
          co_return std::optional<T>(std::move(value));
        }
        if (closed_) co_return std::nullopt;
      }
      co_await doorbell_.async_receive(asio::as_tuple(asio::use_awaitable));
    }
  }

 private:
  std::mutex mutex_;
  std::deque<T> values_;
  bool closed_ = false;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> doorbell_;
};

}  // namespace zazava::agent
