#include "common/process/completed_run.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <csignal>

// g++ 12 misreads some coroutine frames as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zazava::process {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> read_to_end(std::optional<asio::posix::stream_descriptor>& pipe,
                                  std::string& out, std::size_t max_bytes) {
  if (!pipe) co_return;
  char buffer[8192];
  while (true) {
    auto [ec, n] =
        co_await pipe->async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
    if (n > 0 && out.size() < max_bytes) out.append(buffer, std::min(n, max_bytes - out.size()));
    if (ec) co_return;
  }
}

asio::awaitable<ExitStatus> drain_and_wait(ChildProcess& child, CompletedRun& run,
                                           std::size_t max_bytes) {
  using namespace asio::experimental::awaitable_operators;
  co_await (read_to_end(child.stdout_pipe(), run.out, max_bytes) &&
            read_to_end(child.stderr_pipe(), run.err, max_bytes));
  co_return co_await child.async_wait();
}

}  // namespace

asio::awaitable<std::expected<CompletedRun, std::string>> run_to_completion(SpawnOptions options,
                                                                            RunLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  options.stdout_ = Stdio::pipe();
  options.stderr_ = Stdio::pipe();
  auto child = spawn_process(executor, options);
  if (!child) co_return std::unexpected(std::move(child.error()));

  CompletedRun run;
  if (!limits.time_limit) {
    run.status = co_await drain_and_wait(*child, run, limits.max_output_bytes);
    co_return run;
  }
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(executor, *limits.time_limit);
  auto first = co_await (drain_and_wait(*child, run, limits.max_output_bytes) ||
                         timer.async_wait(asio::use_awaitable));
  if (first.index() == 0) {
    run.status = std::get<0>(first);
    co_return run;
  }
  run.timed_out = true;
  child->send_signal_to_group(SIGKILL);
  child->send_signal(SIGKILL);
  run.status = co_await child->async_wait();
  co_return run;
}

}  // namespace zazava::process
