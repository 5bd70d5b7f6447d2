#pragma once
// The broker's turn telemetry: one tracker for all hosted sessions, the
// broker's own handle of app-state.sqlite, and the writes of finished turns
// (on a blocking pool, never on the event loop).

#include <expected>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include "desktop/agent/telemetry/turn_telemetry_store.h"
#include "desktop/agent/telemetry/turn_telemetry_tracker.h"

namespace zazava::agent {

class BrokerTelemetryStore {
 public:
  BrokerTelemetryStore(app_state::AppStatePool database, boost::asio::thread_pool& blocking)
      : tracker_(std::make_shared<TurnTelemetryTracker>(database)),
        database_(std::move(database)),
        blocking_(blocking) {}

  TurnTelemetryTracker& tracker() { return *tracker_; }
  const app_state::AppStatePool& database() const { return database_; }
  boost::asio::thread_pool& blocking() { return blocking_; }

  boost::asio::awaitable<std::expected<ThreadTelemetryUpdatedEvent, std::string>> persist(
      const TurnTelemetryRecord& record);

 private:
  std::shared_ptr<TurnTelemetryTracker> tracker_;
  app_state::AppStatePool database_;
  boost::asio::thread_pool& blocking_;
};

}  // namespace zazava::agent
