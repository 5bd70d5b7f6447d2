#include "desktop/agent/session/broker_launch.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "common/log/log.h"
#include "common/process/child_process.h"
#include "common/process/owner_watchdog.h"
#include "common/process/runtime_job.h"
#include "common/util/random_id.h"

namespace zazava::agent {
namespace {

auto lifecycle_log() {
  return log::logger("zazava_lib::app_server");
}

void remove_info_file(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Starts the broker inside this process's runtime job, naming this process
// as its owner: it outlives the windows and tasks that open its sessions,
// never the desktop itself. It is not waited for here; it ends by its own
// rules (idle, shutdown, its owner gone) or with the job.
asio::awaitable<std::expected<void, std::string>> start_broker_process(
    const BrokerLaunchSettings& launch, const std::filesystem::path& info_path,
    const std::string& token) {
  std::filesystem::path program = launch.broker_program;
  if (program.empty()) {
    auto own = process::process_image_path(::getpid());
    if (!own) co_return std::unexpected(std::string("cannot read the path of the running program"));
    program = *own;
  }
  process::SpawnOptions options;
  options.program = program;
  options.args = {std::string(kWorkspaceSessionBrokerArgument), info_path.string()};
  process::Environment env = process::current_environment();
  process::set_owner_process_env(env);
  env[kBrokerTokenVariable] = token;
  options.env = std::move(env);
  options.stdin_ = process::Stdio::null();
  options.stdout_ = process::Stdio::null();
  options.stderr_ = process::Stdio::null();
  process::place_in_runtime_job(options);
  auto child = process::spawn_process(co_await asio::this_coro::executor, options);
  if (!child) {
    co_return std::unexpected("Failed to spawn workspace session broker: " + child.error());
  }
  if (child->pid() > 0) {
    lifecycle_log()->info("[zazava lifecycle] spawned workspace session broker pid={}",
                          child->pid());
  }
  if (auto assigned = process::assign_process_to_runtime_job(*child, "workspace session broker");
      !assigned) {
    lifecycle_log()->warn("[zazava lifecycle] {}", assigned.error());
  }
  child->detach();
  co_return std::expected<void, std::string>{};
}

}  // namespace

asio::awaitable<std::expected<BrokerInfo, std::string>> ensure_broker_running(
    const BrokerLaunchSettings& launch) {
  if (launch.app_data_dir.empty()) {
    co_return std::unexpected(
        std::string("workspace session broker needs the application data folder"));
  }
  const auto info_path = launch.app_data_dir / kBrokerInfoFileName;
  if (auto info = read_broker_info(launch.app_data_dir); !info) {
    remove_info_file(info_path);
  } else if (info->protocol_version == kBrokerProtocolVersion) {
    if (co_await ping_workspace_session_broker(*info)) co_return *info;
    remove_info_file(info_path);
  } else {
    (void)co_await shutdown_workspace_session_broker(*info);
    remove_info_file(info_path);
  }

  const std::string token = random_uuid_v4();
  if (auto started = co_await start_broker_process(launch, info_path, token); !started) {
    co_return std::unexpected(started.error());
  }
  asio::steady_timer timer(co_await asio::this_coro::executor);
  for (int attempt = 0; attempt < kBrokerStartAttempts; ++attempt) {
    timer.expires_after(kBrokerStartPoll);
    co_await timer.async_wait(asio::use_awaitable);
    auto info = read_broker_info(launch.app_data_dir);
    if (!info || info->port == 0) continue;
    if (co_await ping_workspace_session_broker(*info)) co_return *info;
  }
  co_return std::unexpected(std::string("Timed out waiting for workspace session broker"));
}

asio::awaitable<std::expected<SessionPtr, std::string>> ensure_workspace_session_broker(
    const BrokerLaunchSettings& launch, DetachedSessionSinks sinks, std::string broker_session_key,
    DetachedOpenParameters open) {
  lifecycle_log()->info(
      "[zazava detached][spawn] workspace_id={} profile_id={} broker_session_key={}", open.entry.id,
      open.profile.id, broker_session_key);
  auto info = co_await ensure_broker_running(launch);
  if (!info) co_return std::unexpected(info.error());
  auto paginated = co_await open_detached_session(*info, broker_session_key, open);
  if (!paginated) co_return std::unexpected(paginated.error());
  auto session = std::make_shared<WorkspaceSession>(
      co_await asio::this_coro::executor, SessionTransport::detached, std::move(open.entry),
      broker_session_key, std::move(open.runtime_fingerprint));
  session->paginated_history.store(*paginated);
  session->broker_info = *info;
  session->client_version = std::move(open.client_version);
  session->profile = std::move(open.profile);
  session->default_codex_bin = std::move(open.default_codex_bin);
  session->launch_env = std::move(open.launch_env);
  session->detached_event_sink = std::move(sinks.events);
  session->detached_telemetry_sink = std::move(sinks.telemetry);
  co_await start_detached_session_stream(session);
  co_return session;
}

}  // namespace zazava::agent
