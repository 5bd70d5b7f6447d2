#include "desktop/agent/telemetry/turn_telemetry_recorder.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

TEST(TurnTelemetryRecorder, AFinishedAttachedTurnIsStoredThenAnnounced) {
  zazava::testing::TempDir dir;
  auto pool = app_state::open_app_state_db(dir.path() / "app-state.sqlite");
  ASSERT_TRUE(pool) << pool.error();
  (*pool->acquire())
      ->exec(
          "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
          "updated_at_ms) VALUES ('w1', 'w', '/w', '/w', 0, 0)");
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  boost::asio::thread_pool blocking(1);
  std::mutex mutex;
  std::vector<ThreadTelemetryUpdatedEvent> announced;
  TurnTelemetryRecorder recorder(*pool, io.get_executor(), blocking,
                                 [&](const ThreadTelemetryUpdatedEvent& event) {
                                   std::lock_guard lock(mutex);
                                   announced.push_back(event);
                                 });
  TurnTelemetryRegistration registration;
  registration.workspace_id = "w1";
  registration.thread_id = "t1";
  registration.turn_id = "u1";
  registration.profile_id = "p1";
  recorder.record_turn_start(registration);
  bridge::AppServerEvent completed{
      "w1",
      "p1",
      "w1::p1",
      std::nullopt,
      5'000,
      boost::json::parse(
          R"({"method":"turn/completed","params":{"threadId":"t1","turn":{"id":"u1"}}})")};
  recorder.record_attached_event(completed);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex);
      if (!announced.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  work.reset();
  runner.join();
  blocking.join();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], (ThreadTelemetryUpdatedEvent{"w1", "t1", "u1", 5'000}));
}

}  // namespace
}  // namespace zazava::agent
