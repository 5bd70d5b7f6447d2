#pragma once

// Starting the `zelm` sidecar: reuse a recorded sidecar that still answers
// its health route, or spawn a fresh one on a new loopback port with a new
// admin token, configured by its environment alone, and wait for it to
// become healthy. Starts (and stops) are serialised by the start lock.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "desktop/zelm_client/sidecar_http.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kDefaultHealthPath = "/zazava/admin/health";
inline constexpr std::string_view kZelmLogTarget = "zazava_lib::zelm";
inline constexpr std::string_view kRuntimeDisabled = "Zelm runtime is disabled";
inline constexpr std::string_view kAutoStartDisabled =
    "Zelm sidecar is not running and runtime.autoStart is disabled. Start Zelm from settings or "
    "enable autoStart.";

// Trimmed; blank gives the default; a leading "/" is added when missing.
std::string normalize_zelm_health_path(std::string_view text);
std::string zelm_health_url(std::string_view base_url, std::string_view health_path);

// Healthy: the port is the sidecar's and the health route answers 2xx.
boost::asio::awaitable<bool> probe_zelm_health(const ZelmHost& host,
                                               const ZelmSidecarEndpoint& endpoint,
                                               std::string_view health_path);

// The recorded sidecar when its phase is "running" and it is healthy.
boost::asio::awaitable<std::optional<ZelmSidecarEndpoint>> find_healthy_zelm_sidecar(
    const ZelmHost& host, std::string_view health_path);

// Phase "error" with the message, redacted, as lastError.
void mark_zelm_sidecar_error(const ZelmHost& host, std::string_view message);

// `allow_start` false only reuses a running sidecar. Errors are the
// system's texts (unredacted; the stored lastError is redacted).
boost::asio::awaitable<std::expected<ZelmSidecarEndpoint, std::string>> start_zelm_sidecar(
    const ZelmHost& host, bool allow_start);

// The endpoint of the recorded sidecar whatever its phase, when it has an
// address and a token.
std::optional<ZelmSidecarEndpoint> recorded_endpoint(const ZelmHost& host, bool only_when_running);

}  // namespace zazava::zelm_client
