#pragma once

// Watching the running `zelm` sidecar for an end nobody asked for (a crash,
// a kill from outside): the process is reaped at once and the runtime
// record stops saying "running", so the status never shows a dead pid and
// the next start spawns a fresh sidecar instead of reusing the dead one.

#include <sys/types.h>

#include <memory>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "desktop/zelm_client/runtime_state.h"

namespace zazava::zelm_client {

// Start of the lastError an unexpected end leaves.
inline constexpr std::string_view kSidecarExitedUnexpectedly = "Zelm sidecar exited unexpectedly";

// Watches `pid`, the child the record holds, on `executor`. When it ends
// while the record still holds it (a stop takes the child out of the record
// first, so a stop's end goes unremarked) and the sidecar had come up, the
// record reads phase "error" with the exit as lastError and no process,
// address or targets. A sidecar that ends while starting is left to the
// start, which reports it itself.
void watch_zelm_sidecar_exit(std::shared_ptr<ZelmRuntime> runtime, pid_t pid,
                             boost::asio::any_io_executor executor);

// Under the record's lock: when the recorded child has ended, reaps it and
// marks the record as above; true when it had ended.
bool settle_ended_zelm_sidecar(ZelmRuntimeState& state);

}  // namespace zazava::zelm_client
