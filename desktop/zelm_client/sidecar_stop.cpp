#include "desktop/zelm_client/sidecar_stop.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/log/log.h"
#include "common/log/secret_redaction.h"
#include "desktop/zelm_client/sidecar_http.h"
#include "desktop/zelm_client/sidecar_start.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kShutdownRoute = "/zazava/admin/shutdown";

auto zelm_logger() {
  return log::logger(kZelmLogTarget);
}

// What step 1 takes out of the record.
struct TakenSidecar {
  std::optional<process::ChildProcess> child;
  std::optional<std::string> base_url;
  std::optional<std::string> admin_token;
  std::uint16_t port = 0;
};

// None when the sidecar accepted the request; else why not.
asio::awaitable<std::optional<std::string>> request_shutdown(const ZelmHost& host,
                                                             const ZelmSidecarEndpoint& endpoint) {
  net::HttpClientRequest request;
  request.method = "POST";
  request.url =
      std::string(without_trailing_slashes(endpoint.base_url)) + std::string(kShutdownRoute);
  request.body = std::string();
  request.total_timeout = host.timings.shutdown_request;
  request.connect_timeout = host.timings.shutdown_request;
  auto answer = co_await send_admin_request(host, endpoint, std::move(request));
  if (!answer) {
    co_return answer.error().not_sent ? answer.error().text
                                      : log::redact_log_text(answer.error().text);
  }
  if (is_success(answer->status)) co_return std::nullopt;
  co_return fmt::format("shutdown returned HTTP {}", status_with_reason(answer->status));
}

// True when the child ended within the exit wait.
asio::awaitable<bool> wait_for_exit(const ZelmHost& host, process::ChildProcess& child) {
  const auto started = Clock::now();
  asio::steady_timer timer(co_await asio::this_coro::executor);
  while (true) {
    if (child.try_wait()) co_return true;
    if (Clock::now() - started >= host.timings.exit_wait) co_return false;
    timer.expires_after(host.timings.exit_poll);
    co_await timer.async_wait(asio::use_awaitable);
  }
}

asio::awaitable<std::expected<void, std::string>> kill_child(process::ChildProcess& child) {
  if (!child.try_wait()) {
    if (!child.send_signal(SIGKILL) && !child.try_wait()) {
      co_return std::unexpected(
          fmt::format("failed to stop Zelm sidecar: {}", std::strerror(errno)));
    }
    co_await child.async_wait();
  }
  co_return std::expected<void, std::string>{};
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> shutdown_zelm_sidecar_locked(
    const ZelmHost& host) {
  TakenSidecar taken = host.runtime->with_state([](ZelmRuntimeState& state) {
    TakenSidecar out;
    out.child = std::exchange(state.child, std::nullopt);
    out.base_url = state.status.base_url;
    out.admin_token = state.admin_token;
    out.port = state.status.port.value_or(0);
    return out;
  });

  std::expected<void, std::string> outcome;
  if (taken.child && !taken.child->try_wait()) {
    bool ask_gracefully = taken.base_url && taken.admin_token;
    if (ask_gracefully) {
      ZelmSidecarEndpoint endpoint{*taken.base_url, *taken.admin_token, taken.child->pid(),
                                   taken.port};
      if (auto failure = co_await request_shutdown(host, endpoint)) {
        zelm_logger()->warn(
            "[Zelm lifecycle] graceful shutdown request failed: {}; killing sidecar", *failure);
      } else if (!co_await wait_for_exit(host, *taken.child)) {
        zelm_logger()->warn("[Zelm lifecycle] graceful shutdown timed out; killing sidecar");
      }
    }
    outcome = co_await kill_child(*taken.child);
  }

  if (!outcome) {
    // The stop failed: the child is recorded again, nothing else changes.
    auto newer = host.runtime->with_state([&](ZelmRuntimeState& state) {
      auto displaced = std::exchange(state.child, std::move(taken.child));
      return displaced;
    });
    newer.reset();
    co_return outcome;
  }
  taken.child.reset();
  host.runtime->with_state([](ZelmRuntimeState& state) {
    state.status.phase = kPhaseStopped;
    state.clear_sidecar();
  });
  co_return outcome;
}

asio::awaitable<std::expected<void, std::string>> shutdown_zelm_sidecar(const ZelmHost& host) {
  auto start_guard = co_await host.runtime->start_lock().lock();
  co_return co_await shutdown_zelm_sidecar_locked(host);
}

asio::awaitable<void> shutdown_zelm_on_app_exit(const ZelmHost* host) {
  if (host == nullptr) {
    zelm_logger()->debug("[Zelm lifecycle] app shutdown skipped; AppState is unavailable");
    co_return;
  }
  auto stopped = co_await shutdown_zelm_sidecar(*host);
  if (stopped) {
    zelm_logger()->info("[Zelm lifecycle] sidecar stopped during app shutdown");
  } else {
    zelm_logger()->warn("[Zelm lifecycle] failed to stop sidecar during app shutdown: {}",
                        stopped.error());
  }
}

}  // namespace zazava::zelm_client
