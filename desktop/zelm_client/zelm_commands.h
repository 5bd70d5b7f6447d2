#pragma once

// The front end's Zelm commands, wired into the command bridge: sidecar
// status, ensure, stop, restart, diagnostics, request logs and the supplier
// test; the Zelm store's get and update.

#include <memory>

#include "desktop/bridge/command_registry.h"
#include "desktop/zelm_client/zelm_host.h"

namespace zazava::zelm_client {

// `host` lives as long as the registry is used.
void register_zelm_commands(bridge::CommandRegistry& registry,
                            std::shared_ptr<const ZelmHost> host);

}  // namespace zazava::zelm_client
