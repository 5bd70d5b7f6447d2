#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <type_traits>
#include <utility>

namespace zazava::codex_setup {

namespace detail {

// A coroutine function, not a capturing coroutine lambda: g++ 12 destroys
// the captures of such lambdas twice.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> call_on_this_thread(F work) {
  co_return work();
}

}  // namespace detail

// Runs `work` (file system, hashing: anything that blocks) on `blocking` and
// resumes the caller on its own executor with the result.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(boost::asio::any_io_executor blocking,
                                                              F work) {
  co_return co_await boost::asio::co_spawn(blocking, detail::call_on_this_thread(std::move(work)),
                                           boost::asio::use_awaitable);
}

}  // namespace zazava::codex_setup
