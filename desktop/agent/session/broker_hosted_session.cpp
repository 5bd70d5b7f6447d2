#include "desktop/agent/session/broker_hosted_session.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/json/object.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_launch.h"

namespace zazava::agent {
namespace {

using EventQueue = UnboundedQueue<AppServerEvent>;

// Held by every copy of the sink: the queue ends once the session and both
// of its readers have let go of it.
struct QueueSender {
  explicit QueueSender(std::shared_ptr<EventQueue> q) : queue(std::move(q)) {}
  ~QueueSender() { queue->close(); }
  std::shared_ptr<EventQueue> queue;
};

boost::json::value stream_event(std::string_view kind, boost::json::value payload) {
  return boost::json::object{{"kind", kind}, {"payload", std::move(payload)}};
}

asio::awaitable<void> forward_events(std::shared_ptr<BrokerSessionEntry> entry,
                                     std::shared_ptr<EventQueue> queue,
                                     BrokerTurnTelemetry telemetry) {
  while (auto event = co_await queue->receive()) {
    entry->touch();
    std::optional<boost::json::value> finished;
    if (telemetry) finished = telemetry(*event);
    entry->publish(stream_event("appEvent", json::to_value(*event)));
    if (finished) entry->publish(stream_event("telemetryUpdated", std::move(*finished)));
  }
}

}  // namespace

BrokerSessionEntry::BrokerSessionEntry(std::string session_key, SessionPtr session)
    : session_key_(std::move(session_key)),
      session_(std::move(session)),
      created_at_ms_(now_ms()),
      last_activity_at_ms_(now_ms()) {}

void BrokerSessionEntry::touch() {
  last_activity_at_ms_.store(now_ms());
}

void BrokerSessionEntry::add_subscriber(BrokerSubscriber subscriber) {
  std::lock_guard lock(subscribers_mutex_);
  subscribers_.push_back(std::move(subscriber));
}

void BrokerSessionEntry::publish(const boost::json::value& event) {
  std::lock_guard lock(subscribers_mutex_);
  std::erase_if(subscribers_,
                [&](const BrokerSubscriber& subscriber) { return !subscriber(event); });
}

asio::awaitable<std::expected<std::shared_ptr<BrokerSessionEntry>, std::string>>
spawn_broker_hosted_session(BrokerHostedLaunch launch, BrokerTurnTelemetry telemetry) {
  auto executor = co_await asio::this_coro::executor;
  auto queue = std::make_shared<EventQueue>(executor);
  std::shared_ptr<EventQueue> consumer = queue;
  LaunchInputs inputs;
  {
    auto sender = std::make_shared<QueueSender>(std::move(queue));
    inputs.sink = [sender](AppServerEvent event) { sender->queue->send(std::move(event)); };
  }
  inputs.workspace = std::move(launch.entry);
  inputs.client_version = std::move(launch.client_version);
  inputs.profile = std::move(launch.profile);
  inputs.runtime_fingerprint = std::move(launch.runtime_fingerprint);
  inputs.default_codex_bin = std::move(launch.default_codex_bin);
  inputs.env = std::move(launch.launch_env);
  auto session = co_await spawn_app_server_session(std::move(inputs));
  if (!session) co_return std::unexpected(session.error());
  auto entry =
      std::make_shared<BrokerSessionEntry>(std::move(launch.session_key), std::move(*session));
  asio::co_spawn(executor, forward_events(entry, std::move(consumer), std::move(telemetry)),
                 asio::detached);
  co_return entry;
}

}  // namespace zazava::agent
