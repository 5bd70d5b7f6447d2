#include "desktop/agent/threads/notification_wait.h"

#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zazava::agent {

using namespace boost::asio::experimental::awaitable_operators;

boost::asio::awaitable<std::optional<boost::json::value>> wait_for_notification(
    NotificationReceiver& receiver, std::chrono::steady_clock::time_point deadline,
    std::function<bool(const boost::json::value&)> matches,
    std::function<void(std::uint64_t skipped)> on_lag) {
  std::uint64_t lag_reported = receiver.lagged();
  auto report_lag = [&] {
    if (receiver.lagged() > lag_reported) {
      if (on_lag) on_lag(receiver.lagged() - lag_reported);
      lag_reported = receiver.lagged();
    }
  };
  auto executor = co_await boost::asio::this_coro::executor;
  boost::asio::steady_timer timer(executor);
  while (true) {
    if (auto waiting = receiver.try_receive()) {
      report_lag();
      if (matches(*waiting)) co_return waiting;
      continue;
    }
    report_lag();
    if (receiver.closed()) co_return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) co_return std::nullopt;
    timer.expires_at(deadline);
    auto next = co_await (receiver.receive() || timer.async_wait(boost::asio::use_awaitable));
    if (next.index() == 1) continue;  // the deadline; a waiting message still goes first
    auto received = std::get<0>(std::move(next));
    if (!received) co_return std::nullopt;  // the stream ended
    report_lag();
    if (matches(*received)) co_return received;
  }
}

}  // namespace zazava::agent
