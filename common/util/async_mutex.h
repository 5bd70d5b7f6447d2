#pragma once

// A mutex for coroutines: lock() suspends the awaiting coroutine instead of
// blocking its thread, so it may be held across co_await (a start that waits
// for a child, say). Waiters are served in arrival order. The executor only
// backs the internal channel; waiters resume on their own executors.

#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zazava {

class AsyncMutex {
 public:
  explicit AsyncMutex(boost::asio::any_io_executor executor = boost::asio::system_executor())
      : permits_(std::move(executor), 1) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Held until destroyed.
  class Guard {
   public:
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr) owner_->unlock();
    }

   private:
    AsyncMutex* owner_;
  };

  boost::asio::awaitable<Guard> lock() {
    co_await permits_.async_send(boost::system::error_code{}, boost::asio::use_awaitable);
    co_return Guard(this);
  }

 private:
  void unlock() {
    permits_.try_receive([](boost::system::error_code) {});
  }

  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> permits_;
};

}  // namespace zazava
