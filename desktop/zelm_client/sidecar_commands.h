#pragma once

// The sidecar's status as the front end sees it, and the four operations
// behind the status, ensure, stop and restart commands. Each answers the
// status read after it acted.

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

// The record's status with `enabled` replaced by the stored setting.
ZelmRuntimeStatus read_zelm_runtime_status(const ZelmHost& host);

boost::asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> ensure_zelm_sidecar(
    const ZelmHost& host);
boost::asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> stop_zelm_sidecar(
    const ZelmHost& host);
// A stop, then a start; a failed stop starts nothing.
boost::asio::awaitable<std::expected<ZelmRuntimeStatus, std::string>> restart_zelm_sidecar(
    const ZelmHost& host);

}  // namespace zazava::zelm_client
