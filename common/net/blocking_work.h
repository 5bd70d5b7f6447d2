#pragma once

// Runs a function that blocks (a name lookup, a file write) on an executor
// meant for that, and resumes the awaiting coroutine on its own executor
// with the function's result:
//
//   auto addresses = co_await run_blocking(pool.get_executor(), [&] { return lookup(); });

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <type_traits>
#include <utility>

namespace zazava::net {

namespace detail {

struct InitiateBlockingWork {
  template <class Handler, class F>
  void operator()(Handler handler, boost::asio::any_io_executor blocking, F work) const {
    namespace asio = boost::asio;
    auto home = asio::make_work_guard(asio::get_associated_executor(handler));
    asio::post(blocking, [handler = std::move(handler), work = std::move(work),
                          home = std::move(home)]() mutable {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        work();
        auto executor = home.get_executor();
        asio::dispatch(executor, [handler = std::move(handler), home = std::move(home)]() mutable {
          std::move(handler)();
        });
      } else {
        auto result = work();
        auto executor = home.get_executor();
        asio::dispatch(executor, [handler = std::move(handler), result = std::move(result),
                                  home = std::move(home)]() mutable {
          std::move(handler)(std::move(result));
        });
      }
    });
  }
};

template <class Result>
struct BlockingSignature {
  using type = void(Result);
};
template <>
struct BlockingSignature<void> {
  using type = void();
};

}  // namespace detail

template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(boost::asio::any_io_executor blocking,
                                                              F work) {
  using Result = std::invoke_result_t<F&>;
  using Signature = typename detail::BlockingSignature<Result>::type;
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), Signature>(
      detail::InitiateBlockingWork{}, boost::asio::use_awaitable, std::move(blocking),
      std::move(work));
}

}  // namespace zazava::net
