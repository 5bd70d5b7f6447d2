#include "desktop/agent/telemetry/turn_telemetry_recorder.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "common/log/log.h"
#include "common/util/blocking_call.h"
#include "common/util/clock.h"

namespace zazava::agent {
namespace {

auto telemetry_log() {
  return log::logger("zazava_lib::thread_telemetry");
}

// Writes one record, then announces it; a failure is logged and not retried
// (the next change of the turn writes a newer revision).
boost::asio::awaitable<void> persist_turn_telemetry_and_notify(
    app_state::AppStatePool database, boost::asio::thread_pool& blocking,
    TurnTelemetryRecorder::Announce announce, TurnTelemetryRecord record) {
  auto stored = co_await run_blocking(
      blocking, [&database, &record] { return upsert_turn_telemetry(database, record); });
  if (!stored) {
    telemetry_log()->warn("[thread-telemetry] persistence failed: {}", stored.error());
    co_return;
  }
  if (announce) announce(*stored);
}

}  // namespace

TurnTelemetryRecorder::TurnTelemetryRecorder(app_state::AppStatePool database,
                                             boost::asio::any_io_executor executor,
                                             boost::asio::thread_pool& blocking, Announce announce)
    : tracker_(database),
      database_(std::move(database)),
      executor_(std::move(executor)),
      blocking_(blocking),
      announce_(std::move(announce)) {}

void TurnTelemetryRecorder::record_attached_event(const bridge::AppServerEvent& event) {
  if (auto record = tracker_.record_turn_telemetry_event(event)) persist(std::move(*record));
}

void TurnTelemetryRecorder::record_turn_start(const TurnTelemetryRegistration& registration) {
  if (auto record = tracker_.register_turn_telemetry(registration, now_ms())) {
    persist(std::move(*record));
  }
}

void TurnTelemetryRecorder::persist(TurnTelemetryRecord record) {
  boost::asio::co_spawn(
      executor_,
      persist_turn_telemetry_and_notify(database_, blocking_, announce_, std::move(record)),
      boost::asio::detached);
}

}  // namespace zazava::agent
