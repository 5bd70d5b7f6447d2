#pragma once

// Ending the recorded `zelm` sidecar: a graceful shutdown request, up to a
// few seconds for the process to end, a kill otherwise; then the runtime
// record reads "stopped". The stop takes the start lock, so a stop never
// runs between the steps of a start (nor the other way round).

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

// Errors: "failed to inspect Zelm sidecar process: {}", "failed to stop
// Zelm sidecar: {}"; the child is then recorded again.
boost::asio::awaitable<std::expected<void, std::string>> shutdown_zelm_sidecar(
    const ZelmHost& host);

// The same stop for a caller that holds the start lock already.
boost::asio::awaitable<std::expected<void, std::string>> shutdown_zelm_sidecar_locked(
    const ZelmHost& host);

// The exit path: the same stop, its outcome only logged. `host` is null
// when the program ends before its application state existed.
boost::asio::awaitable<void> shutdown_zelm_on_app_exit(const ZelmHost* host);

}  // namespace zazava::zelm_client
