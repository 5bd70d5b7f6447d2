#pragma once

// The one record of what the desktop knows about its `zelm` sidecar: phase,
// address, process, per-launch admin token and the targets registered with
// it. Never persisted. The front end sees only the nine-key status, with
// `enabled` taken from the stored setting.
//
// Locks: the record's mutex is held only for copies and field updates,
// never across a request, a process wait or a pause. The start lock (a
// coroutine mutex) serialises starts and stops of the sidecar; when both are
// held, the start lock is taken first.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "common/json/record.h"
#include "common/process/child_process.h"
#include "common/util/async_mutex.h"

namespace zazava::zelm_client {

inline constexpr std::string_view kPhaseStopped = "stopped";
inline constexpr std::string_view kPhaseStarting = "starting";
inline constexpr std::string_view kPhaseRunning = "running";
inline constexpr std::string_view kPhaseError = "error";

struct ZelmRuntimeStatus {
  bool enabled = false;
  std::string phase{kPhaseStopped};
  std::optional<std::string> base_url;
  std::optional<std::uint16_t> port;
  std::optional<std::uint32_t> pid;
  std::optional<std::string> binary_source;
  std::uint64_t target_count = 0;
  std::optional<std::uint64_t> started_at_ms;
  std::optional<std::string> last_error;

  bool operator==(const ZelmRuntimeStatus&) const = default;
};

struct ZelmRuntimeState {
  ZelmRuntimeStatus status;
  // The running sidecar; dropping the handle kills the process.
  std::optional<process::ChildProcess> child;
  std::optional<std::string> admin_token;
  // Target id -> the bearer token issued to that target by this sidecar.
  std::map<std::string, std::string, std::less<>> target_tokens;
  std::set<std::string, std::less<>> registered_target_ids;
  // The loopback and local-network hosts the sidecar was started to trust
  // (zelm_trusted_upstream_hosts at its start).
  std::vector<std::string> private_upstream_hosts;

  // Back to "no sidecar": address, process fields, token and targets
  // cleared; `enabled` and the phase are the caller's.
  void clear_sidecar();
};

class ZelmRuntime {
 public:
  ZelmRuntime() = default;
  ZelmRuntime(const ZelmRuntime&) = delete;
  ZelmRuntime& operator=(const ZelmRuntime&) = delete;

  // Runs `f(ZelmRuntimeState&)` under the record's lock. Keep `f` short: no
  // waiting inside.
  template <class F>
  auto with_state(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(state_);
  }

  // A copy of the status as the record holds it.
  ZelmRuntimeStatus status_snapshot() {
    return with_state([](ZelmRuntimeState& state) { return state.status; });
  }

  AsyncMutex& start_lock() { return start_lock_; }

 private:
  std::mutex mutex_;
  ZelmRuntimeState state_;
  AsyncMutex start_lock_;
};

// The record in its initial value: "stopped", not enabled, no targets.
std::shared_ptr<ZelmRuntime> new_zelm_runtime_state();

}  // namespace zazava::zelm_client

template <>
struct zazava::json::RecordTraits<zazava::zelm_client::ZelmRuntimeStatus> {
  using R = zazava::zelm_client::ZelmRuntimeStatus;
  static constexpr std::string_view name = "ZelmRuntimeStatus";
  static constexpr auto fields = std::tuple{
      field("enabled", &R::enabled),
      field("phase", &R::phase),
      field("baseUrl", &R::base_url),
      field("port", &R::port),
      field("pid", &R::pid),
      field("binarySource", &R::binary_source),
      field("targetCount", &R::target_count),
      field("startedAtMs", &R::started_at_ms),
      field("lastError", &R::last_error),
  };
};
