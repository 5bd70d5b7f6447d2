#include "desktop/agent/broker/broker_session.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include "common/json/record.h"
#include "common/log/log.h"
#include "common/util/blocking_call.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_launch.h"

namespace zazava::agent {
namespace {

using EventQueue = UnboundedQueue<AppServerEvent>;

auto broker_log() {
  return log::logger("zazava_lib::app_server_detached");
}

// Held by every copy of the sink: the queue ends once the session and both
// of its readers have let go of it.
struct QueueSender {
  explicit QueueSender(std::shared_ptr<EventQueue> q) : queue(std::move(q)) {}
  ~QueueSender() { queue->close(); }
  std::shared_ptr<EventQueue> queue;
};

// Each event in turn: activity, telemetry, the subscribers; a finished
// turn's row is written before the next event is taken, and announced after
// the event that finished it.
asio::awaitable<void> persist_broker_turn_telemetry(DetachedSessionPtr session,
                                                    std::shared_ptr<BrokerTelemetryStore> telemetry,
                                                    std::shared_ptr<EventQueue> queue) {
  while (auto event = co_await queue->receive()) {
    session->touch();
    auto record = telemetry->tracker().record_turn_telemetry_event(*event);
    session->publish(BrokerAppEvent{std::move(*event)});
    if (!record) continue;
    auto stored = co_await telemetry->persist(*record);
    if (!stored) {
      broker_log()->warn("[thread-telemetry][broker] persistence failed: {}", stored.error());
      continue;
    }
    session->publish(BrokerTelemetryUpdated{std::move(*stored)});
  }
}

}  // namespace

asio::awaitable<std::expected<ThreadTelemetryUpdatedEvent, std::string>>
BrokerTelemetryStore::persist(const TurnTelemetryRecord& record) {
  // References only: g++ 12 destroys the captures of a moved coroutine
  // lambda twice when they are not trivially destructible.
  co_return co_await run_blocking(
      blocking_, [this, &record] { return upsert_turn_telemetry(database_, record); });
}

DetachedWorkspaceSession::DetachedWorkspaceSession(std::string session_key, SessionPtr session)
    : session_key_(std::move(session_key)), session_(std::move(session)), created_at_ms_(now_ms()) {
  last_activity_at_ms_.store(now_ms());
}

void DetachedWorkspaceSession::touch() {
  last_activity_at_ms_.store(now_ms());
}

void DetachedWorkspaceSession::add_subscriber(std::shared_ptr<BrokerSubscriber> subscriber) {
  std::lock_guard lock(subscribers_mutex_);
  subscribers_.push_back(std::move(subscriber));
}

std::size_t DetachedWorkspaceSession::subscriber_count() const {
  std::lock_guard lock(subscribers_mutex_);
  return subscribers_.size();
}

void DetachedWorkspaceSession::publish(const WorkspaceBrokerStreamEvent& event) {
  std::lock_guard lock(subscribers_mutex_);
  if (subscribers_.empty()) return;
  auto line = std::make_shared<const std::string>(json::to_json(event) + '\n');
  std::erase_if(subscribers_, [&](const std::shared_ptr<BrokerSubscriber>& subscriber) {
    switch (subscriber->push(line)) {
      case BrokerSubscriber::Push::queued:
        return false;
      case BrokerSubscriber::Push::gone:
        return true;
      case BrokerSubscriber::Push::overflow:
        broker_log()->warn(
            "[zazava detached][broker] dropping slow subscriber session_key={} reason=queue full "
            "limit_events={} limit_bytes={}",
            session_key_, kSubscriberQueueEvents, kSubscriberQueueBytes);
        return true;
    }
    return true;
  });
}

asio::awaitable<std::expected<DetachedSessionPtr, std::string>> spawn_broker_hosted_session(
    BrokerHostedLaunch launch, std::shared_ptr<BrokerTelemetryStore> telemetry) {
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
  auto hosted = std::make_shared<DetachedWorkspaceSession>(std::move(launch.session_key),
                                                           std::move(*session));
  asio::co_spawn(executor,
                 persist_broker_turn_telemetry(hosted, std::move(telemetry), std::move(consumer)),
                 asio::detached);
  co_return hosted;
}

asio::awaitable<BrokerChildStatus> broker_session_child_status(
    const DetachedWorkspaceSession& hosted) {
  const auto& session = hosted.session();
  auto guard = co_await session->child_lock.lock();
  if (!session->child) co_return BrokerChildStatus{};
  if (session->child->try_wait()) co_return BrokerChildStatus{};
  co_return BrokerChildStatus{static_cast<std::uint32_t>(session->child->pid()), true};
}

}  // namespace zazava::agent
