#pragma once
// The state every task of the workspace session broker shares: its token
// and info file, the table of hosted sessions, the lock that serialises
// opens and the activity stamp of the idle rule.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>

#include "common/util/clock.h"
#include "desktop/agent/broker/broker_options.h"
#include "desktop/agent/broker/broker_session.h"
#include "desktop/agent/broker/broker_telemetry.h"
#include "desktop/agent/session/async_primitives.h"

namespace zazava::agent {

struct WorkspaceBrokerState {
  WorkspaceBrokerState(asio::any_io_executor executor, BrokerOptions broker_options,
                       std::shared_ptr<BrokerTelemetryStore> broker_telemetry)
      : options(std::move(broker_options)),
        telemetry(std::move(broker_telemetry)),
        table_lock(executor),
        open_lock(executor) {}

  BrokerOptions options;
  std::uint32_t pid = 0;
  std::shared_ptr<BrokerTelemetryStore> telemetry;

  AsyncMutex table_lock;
  std::unordered_map<std::string, DetachedSessionPtr> sessions;  // under table_lock
  // The table's size, for the idle watchdog's thread.
  std::atomic<std::size_t> session_count{0};
  AsyncMutex open_lock;

  std::atomic<std::uint64_t> last_activity{now_ms()};

  // Ends the process after an answered "shutdown" (a thread that waits 80 ms,
  // removes the info file and exits 0); tests replace it.
  std::function<void()> exit_after_shutdown;

  void touch_broker_activity() { last_activity.store(now_ms()); }
  // Under table_lock.
  void table_changed() { session_count.store(sessions.size()); }
};

}  // namespace zazava::agent
