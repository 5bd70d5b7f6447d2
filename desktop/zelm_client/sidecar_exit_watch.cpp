#include "desktop/zelm_client/sidecar_exit_watch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <boost/asio/posix/stream_descriptor.hpp>

#include "common/log/log.h"
#include "desktop/zelm_client/sidecar_start.h"

namespace zazava::zelm_client {

namespace asio = boost::asio;

bool settle_ended_zelm_sidecar(ZelmRuntimeState& state) {
  if (!state.child) return false;
  auto exited = state.child->try_wait();
  if (!exited) return false;
  const std::string reason = fmt::format("{} ({})", kSidecarExitedUnexpectedly, exited->describe());
  log::logger(kZelmLogTarget)->warn("[Zelm lifecycle] {}", reason);
  state.child.reset();
  state.clear_sidecar();
  state.status.phase = kPhaseError;
  state.status.last_error = reason;
  return true;
}

void watch_zelm_sidecar_exit(std::shared_ptr<ZelmRuntime> runtime, pid_t pid,
                             asio::any_io_executor executor) {
  // A descriptor of our own on the process: the child handle stays with the
  // record, and becomes readable when the process ends.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    log::logger(kZelmLogTarget)
        ->warn("[Zelm lifecycle] cannot watch sidecar pid={}: {}", pid, std::strerror(errno));
    return;
  }
  auto watched = std::make_shared<asio::posix::stream_descriptor>(executor, pidfd);
  watched->async_wait(
      asio::posix::stream_descriptor::wait_read,
      [runtime = std::move(runtime), pid, watched](boost::system::error_code ec) {
        if (ec) return;
        runtime->with_state([pid](ZelmRuntimeState& state) {
          // Stopped, replaced, or still coming up: not ours.
          if (!state.child || state.child->pid() != pid || state.status.phase == kPhaseStarting) {
            return;
          }
          settle_ended_zelm_sidecar(state);
        });
      });
}

}  // namespace zazava::zelm_client
