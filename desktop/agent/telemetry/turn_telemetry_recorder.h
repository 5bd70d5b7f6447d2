#pragma once
// The desktop's turn telemetry: its tracker, fed with the messages and turn
// starts of the sessions it runs itself (a detached session's turns are the
// broker's), and the write of every record the tracker hands over, announced
// to the windows as "zazava://thread-telemetry-updated".

#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include "desktop/agent/telemetry/turn_telemetry_store.h"
#include "desktop/agent/telemetry/turn_telemetry_tracker.h"

namespace zazava::agent {

class TurnTelemetryRecorder {
 public:
  using Announce = std::function<void(const ThreadTelemetryUpdatedEvent&)>;

  // `blocking` runs the database writes and outlives the recorder's tasks.
  TurnTelemetryRecorder(app_state::AppStatePool database, boost::asio::any_io_executor executor,
                        boost::asio::thread_pool& blocking, Announce announce);

  TurnTelemetryTracker& tracker() { return tracker_; }

  // One message of an attached session (the event path's telemetry observer).
  void record_attached_event(const bridge::AppServerEvent& event);
  // An accepted "turn/start" of an attached session.
  void record_turn_start(const TurnTelemetryRegistration& registration);

 private:
  void persist(TurnTelemetryRecord record);

  TurnTelemetryTracker tracker_;
  app_state::AppStatePool database_;
  boost::asio::any_io_executor executor_;
  boost::asio::thread_pool& blocking_;
  Announce announce_;
};

}  // namespace zazava::agent
