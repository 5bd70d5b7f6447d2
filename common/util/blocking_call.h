#pragma once

// Work that blocks (SQLite, files, child programs run to their end) leaves
// the event loop for a blocking thread pool; the awaiting coroutine resumes
// on its own executor with the result.
//
// Let `work` capture references (the caller's frame outlives the call): g++
// 12 destroys the non-trivial captures of a moved coroutine lambda twice.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

namespace zazava {

template <class Work>
auto run_blocking(boost::asio::thread_pool& pool, Work work)
    -> boost::asio::awaitable<std::invoke_result_t<Work&>> {
  using Result = std::invoke_result_t<Work&>;
  // Named rather than a temporary of the co_await expression: g++ 12 may
  // destroy such a temporary twice.
  auto run = [work = std::move(work)]() mutable -> boost::asio::awaitable<Result> {
    co_return work();
  };
  co_return co_await boost::asio::co_spawn(pool, std::move(run), boost::asio::use_awaitable);
}

}  // namespace zazava
