#include "desktop/zelm_client/sidecar_commands.h"

#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/sidecar_stop.h"

namespace zazava::zelm_client {

namespace asio = boost::asio;

ZelmRuntimeStatus read_zelm_runtime_status(const ZelmHost& host) {
  const bool enabled = host.store->copy().runtime.enabled;
  ZelmRuntimeStatus status = host.runtime->status_snapshot();
  status.enabled = enabled;
  return status;
}

asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> ensure_zelm_sidecar(
    const ZelmHost& host) {
  auto started = co_await start_zelm_sidecar(host, true);
  if (!started) co_return std::unexpected(std::move(started.error()));
  co_return read_zelm_runtime_status(host);
}

asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> stop_zelm_sidecar(
    const ZelmHost& host) {
  auto stopped = co_await shutdown_zelm_sidecar(host);
  if (!stopped) co_return std::unexpected(std::move(stopped.error()));
  co_return read_zelm_runtime_status(host);
}

asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> restart_zelm_sidecar(
    const ZelmHost& host) {
  auto stopped = co_await shutdown_zelm_sidecar(host);
  if (!stopped) co_return std::unexpected(std::move(stopped.error()));
  auto started = co_await start_zelm_sidecar(host, true);
  if (!started) co_return std::unexpected(std::move(started.error()));
  co_return read_zelm_runtime_status(host);
}

}  // namespace zazava::zelm_client
