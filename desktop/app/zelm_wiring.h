#pragma once

// The Zelm sidecar's place in the running program: the ZelmHost built from
// the application state and the shell's folders, its commands, and the exit
// step that stops the sidecar.

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "desktop/app/app_state.h"
#include "desktop/platform/app_paths.h"

namespace zazava::app {

// The stores are read through the state without keeping it alive (the host
// is held by the state itself and by the command registry).
std::shared_ptr<const zelm_client::ZelmHost> make_zelm_host(const std::shared_ptr<AppState>& state,
                                                            const platform::AppPaths& paths,
                                                            boost::asio::any_io_executor blocking);

// The exit step: a graceful shutdown of the sidecar, a kill when it does not
// end in time; only logged. `state` may be null.
boost::asio::awaitable<void> stop_zelm_on_exit(std::shared_ptr<AppState> state);

}  // namespace zazava::app
