#include "desktop/zelm_client/sidecar_start.h"

// g++ 12 misreads the frame of long coroutines as a new/delete mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "common/log/log.h"
#include "common/log/secret_redaction.h"
#include "common/process/child_process.h"
#include "common/process/listener_owner.h"
#include "common/process/owner_watchdog.h"
#include "common/process/runtime_job.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "common/util/random_id.h"
#include "desktop/zelm_client/sidecar_exit_watch.h"
#include "desktop/zelm_client/sidecar_files.h"
#include "desktop/zelm_client/sidecar_stop.h"
#include "desktop/zelm_client/supplier_lookups.h"

namespace zazava::zelm_client {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kJobLabel = "Zelm sidecar";
// zelm's comma-separated list of hosts exempt from its upstream address
// check.
constexpr const char* kPrivateUpstreamHostsVariable = "ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS";

auto zelm_logger() {
  return log::logger(kZelmLogTarget);
}

// A port the system hands out for 127.0.0.1, released again at once.
std::expected<std::uint16_t, std::string> probe_free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  std::expected<std::uint16_t, std::string> port;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    port = std::unexpected(std::string(std::strerror(errno)));
  } else {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// What the sidecar should trust now: the hosts of the user's suppliers.
std::vector<std::string> wanted_upstream_hosts(const ZelmHost& host) {
  return zelm_trusted_upstream_hosts(host.store->copy(), host.suppliers());
}

bool sidecar_trusts_exactly(const ZelmHost& host, const std::vector<std::string>& hosts) {
  return host.runtime->with_state(
      [&](ZelmRuntimeState& state) { return state.private_upstream_hosts == hosts; });
}

process::Environment sidecar_environment(const ZelmHost& host, std::uint16_t port,
                                         const std::string& admin_token,
                                         const std::filesystem::path& state_dir,
                                         const std::vector<std::string>& trusted_hosts) {
  process::Environment env = host.environment();
  const std::string pid = std::to_string(::getpid());
  env["VARROW_HOST"] = "127.0.0.1";
  env["VARROW_PORT"] = std::to_string(port);
  env["ZAZAVA_ADMIN_TOKEN"] = admin_token;
  env["ZAZAVA_ZELM_STATE_DIR"] = state_dir.string();
  env["ZAZAVA_ZELM_PARENT_PID"] = pid;
  env["ZAZAVA_PARENT_PID"] = pid;
  if (auto exe = process::process_image_path(::getpid())) {
    env["ZAZAVA_PARENT_EXE"] = exe->string();
  } else {
    env.erase("ZAZAVA_PARENT_EXE");
  }
  process::set_owner_process_env(env);
  // Only the user's own suppliers, never a list inherited from elsewhere.
  if (trusted_hosts.empty()) {
    env.erase(kPrivateUpstreamHostsVariable);
  } else {
    env[kPrivateUpstreamHostsVariable] = fmt::format("{}", fmt::join(trusted_hosts, ","));
  }
  for (const char* name : {"VARROW_REDIS_ENABLED", "VARROW_DATABASE_ENABLED", "VARROW_ENABLE_JWT",
                           "VARROW_ENABLE_API_KEY", "VARROW_RATE_LIMIT_ENABLED"}) {
    env[name] = "false";
  }
  return env;
}

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

// One attempt of the health poll: none when healthy, else why not.
asio::awaitable<std::optional<std::string>> health_attempt(const ZelmHost& host,
                                                           const ZelmSidecarEndpoint& endpoint,
                                                           const std::string& url) {
  const auto listener = process::loopback_listener_of(endpoint.pid, endpoint.port);
  if (listener == process::LoopbackListener::none) {
    // Nothing listens yet; say so, and say when the child is gone already.
    auto exited = host.runtime->with_state([](ZelmRuntimeState& state) {
      return state.child ? state.child->try_wait() : std::nullopt;
    });
    if (exited) {
      co_return fmt::format("Zelm sidecar exited ({}) before listening on 127.0.0.1:{}",
                            exited->describe(), endpoint.port);
    }
    co_return fmt::format("connection refused: nothing is listening on 127.0.0.1:{}",
                          endpoint.port);
  }
  net::HttpClientRequest request;
  request.url = url;
  request.total_timeout = host.timings.health_request;
  request.connect_timeout = host.timings.health_request;
  auto answer = co_await send_admin_request(host, endpoint, std::move(request));
  if (!answer) {
    co_return answer.error().not_sent ? answer.error().text
                                      : log::redact_log_text(answer.error().text);
  }
  if (is_success(answer->status)) co_return std::nullopt;
  co_return fmt::format("health returned HTTP {}", status_with_reason(answer->status));
}

}  // namespace

std::string normalize_zelm_health_path(std::string_view text) {
  const auto trimmed = text::trim_white_space(text);
  if (trimmed.empty()) return std::string(kDefaultHealthPath);
  if (trimmed.front() == '/') return std::string(trimmed);
  return "/" + std::string(trimmed);
}

std::string zelm_health_url(std::string_view base_url, std::string_view health_path) {
  return std::string(without_trailing_slashes(base_url)) + std::string(health_path);
}

asio::awaitable<bool> probe_zelm_health(const ZelmHost& host, const ZelmSidecarEndpoint& endpoint,
                                        std::string_view health_path) {
  net::HttpClientRequest request;
  request.url = zelm_health_url(endpoint.base_url, health_path);
  request.total_timeout = host.timings.health_request;
  request.connect_timeout = host.timings.health_request;
  auto answer = co_await send_admin_request(host, endpoint, std::move(request));
  co_return answer&& is_success(answer->status);
}

std::optional<ZelmSidecarEndpoint> recorded_endpoint(const ZelmHost& host, bool only_when_running) {
  return host.runtime->with_state(
      [&](ZelmRuntimeState& state) -> std::optional<ZelmSidecarEndpoint> {
        if (only_when_running && state.status.phase != kPhaseRunning) return std::nullopt;
        if (!state.status.base_url || !state.admin_token) return std::nullopt;
        ZelmSidecarEndpoint endpoint;
        endpoint.base_url = *state.status.base_url;
        endpoint.admin_token = *state.admin_token;
        endpoint.pid =
            state.child ? state.child->pid() : static_cast<pid_t>(state.status.pid.value_or(0));
        endpoint.port = state.status.port.value_or(0);
        return endpoint;
      });
}

asio::awaitable<std::optional<ZelmSidecarEndpoint>> find_healthy_zelm_sidecar(
    const ZelmHost& host, std::string_view health_path) {
  auto endpoint = recorded_endpoint(host, true);
  if (!endpoint) co_return std::nullopt;
  if (!co_await probe_zelm_health(host, *endpoint, health_path)) co_return std::nullopt;
  co_return endpoint;
}

void mark_zelm_sidecar_error(const ZelmHost& host, std::string_view message) {
  host.runtime->with_state([&](ZelmRuntimeState& state) {
    state.status.phase = kPhaseError;
    state.status.last_error = log::redact_log_text(message);
  });
}

asio::awaitable<std::expected<ZelmSidecarEndpoint, std::string>> start_zelm_sidecar(
    const ZelmHost& host, bool allow_start) {
  const app_state::ZelmStore store = host.store->copy();
  if (!store.runtime.enabled) co_return std::unexpected(std::string(kRuntimeDisabled));
  const std::string health_path = normalize_zelm_health_path(store.runtime.health_path);
  // A running sidecar is reused while it trusts exactly the hosts of the
  // user's suppliers; once they changed, it is restarted with the new list
  // (also when autoStart is off: it was running, and runs on).
  auto running = co_await find_healthy_zelm_sidecar(host, health_path);
  if (running && sidecar_trusts_exactly(host, wanted_upstream_hosts(host))) co_return *running;
  if (!running && !allow_start) co_return std::unexpected(std::string(kAutoStartDisabled));

  auto start_guard = co_await host.runtime->start_lock().lock();
  // Read under the lock, so that starts waiting behind each other all see
  // the latest suppliers.
  const auto trusted_hosts = wanted_upstream_hosts(host);
  // A start that held the lock may just have finished.
  if (auto current = co_await find_healthy_zelm_sidecar(host, health_path)) {
    if (sidecar_trusts_exactly(host, trusted_hosts)) co_return *current;
    zelm_logger()->info(
        "[Zelm lifecycle] restarting sidecar: the hosts of the configured suppliers changed");
    if (auto stopped = co_await shutdown_zelm_sidecar_locked(host); !stopped) {
      co_return std::unexpected(std::move(stopped.error()));
    }
  }

  auto previous = host.runtime->with_state([](ZelmRuntimeState& state) {
    state.status.phase = kPhaseStarting;
    state.status.enabled = true;
    state.clear_sidecar();
    return std::exchange(state.child, std::nullopt);
  });
  if (previous) {
    if (previous->running() && previous->send_signal(SIGKILL)) co_await previous->async_wait();
    previous.reset();
  }

  auto fail = [&host](std::string message) -> std::expected<ZelmSidecarEndpoint, std::string> {
    mark_zelm_sidecar_error(host, message);
    return std::unexpected(std::move(message));
  };

  auto binary = locate_zelm_binary(host.paths, store, host.environment());
  if (!binary) co_return fail(std::move(binary.error()));
  auto state_dir = zelm_state_dir(host.paths);
  if (!state_dir) co_return fail(std::move(state_dir.error()));
  auto port = probe_free_port();
  if (!port) co_return fail(std::move(port.error()));

  ZelmSidecarEndpoint endpoint;
  endpoint.port = *port;
  endpoint.base_url = fmt::format("http://127.0.0.1:{}", *port);
  endpoint.admin_token = random_uuid_v4();

  process::SpawnOptions options;
  options.program = binary->path;
  options.args = binary->args;
  options.working_dir = binary->cwd;
  options.env = sidecar_environment(host, *port, endpoint.admin_token, *state_dir, trusted_hosts);
  options.stdin_ = process::Stdio::null();
  auto out_log = open_zelm_sidecar_log(host.paths, kZelmStdoutLog);
  if (!out_log) co_return fail(std::move(out_log.error()));
  auto err_log = open_zelm_sidecar_log(host.paths, kZelmStderrLog);
  if (!err_log) co_return fail(std::move(err_log.error()));
  options.stdout_ = process::Stdio::file(*out_log, true);
  options.stderr_ = process::Stdio::file(*err_log, true);
  process::place_in_runtime_job(options);

  std::string joined_args;
  for (const auto& arg : binary->args)
    joined_args += (joined_args.empty() ? "" : " ") + arg;
  zelm_logger()->info(
      "[zazava process-spawn] start kind=zelm-sidecar command={} args={} cwd={} port={} "
      "source={} create_no_window=true",
      text::to_valid_utf8(binary->path.string()), joined_args,
      binary->cwd ? text::to_valid_utf8(binary->cwd->string()) : std::string("-"), *port,
      binary->source);

  const auto executor = co_await asio::this_coro::executor;
  auto child = process::spawn_process(executor, options);
  if (!child) co_return fail(fmt::format("failed to start Zelm sidecar: {}", child.error()));
  if (auto assigned = process::assign_process_to_runtime_job(*child, kJobLabel); !assigned) {
    zelm_logger()->warn("[zazava lifecycle] {}", assigned.error());
  }
  endpoint.pid = child->pid();

  auto displaced = host.runtime->with_state([&](ZelmRuntimeState& state) {
    auto old = std::exchange(state.child, std::move(*child));
    state.admin_token = endpoint.admin_token;
    state.private_upstream_hosts = trusted_hosts;
    state.status.phase = kPhaseStarting;
    state.status.base_url = endpoint.base_url;
    state.status.port = endpoint.port;
    state.status.pid = static_cast<std::uint32_t>(endpoint.pid);
    state.status.binary_source = binary->source;
    state.status.started_at_ms = now_ms();
    return old;
  });
  displaced.reset();
  watch_zelm_sidecar_exit(host.runtime, endpoint.pid, executor);

  const std::string url = zelm_health_url(endpoint.base_url, health_path);
  const auto deadline = Clock::now() + host.timings.health_budget;
  std::optional<std::string> last_failure;
  while (true) {
    if (Clock::now() >= deadline) {
      co_return fail(
          fmt::format("Zelm sidecar did not become healthy: {}", last_failure.value_or("timeout")));
    }
    auto failure = co_await health_attempt(host, endpoint, url);
    if (!failure) break;
    last_failure = std::move(failure);
    co_await pause(host.timings.health_pause);
  }

  // The watch leaves an end during the start to the start: one just after
  // the last health answer is caught here.
  auto ended = host.runtime->with_state([](ZelmRuntimeState& state) -> std::optional<std::string> {
    if (settle_ended_zelm_sidecar(state)) return state.status.last_error;
    state.status.phase = kPhaseRunning;
    state.status.last_error.reset();
    return std::nullopt;
  });
  if (ended) co_return std::unexpected(std::move(*ended));
  co_return endpoint;
}

}  // namespace zazava::zelm_client
