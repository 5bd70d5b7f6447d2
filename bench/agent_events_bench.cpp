// Agent events: notifications per second from a flooding fake app-server
// through the stdout reader, the event path (journal) and the fan-out to the
// chat windows; and the memory of a full event journal (20,000 entries).
//
//   build-release/bench/agent_events_bench

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/bridge/app_server_event_journal.h"
#include "desktop/bridge/app_server_event_path.h"

namespace {

using namespace zazava;
namespace asio = boost::asio;

class CountingEmitter : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view, std::string_view) override {}
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view,
                                                 std::string_view payload) override {
    bytes.fetch_add(payload.size(), std::memory_order_relaxed);
    delivered.fetch_add(1, std::memory_order_release);
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }
  std::atomic<std::uint64_t> delivered{0};
  std::atomic<std::uint64_t> bytes{0};
};

void BM_NotificationsReaderToFanOut(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  ::setenv("FAKE_APP_SERVER_MODE", "flood", 1);
  ::setenv("FAKE_APP_SERVER_COUNT", std::to_string(count).c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    asio::io_context context;
    auto guard = asio::make_work_guard(context);
    std::thread runner([&] { context.run(); });
    bridge::AppServerEventJournal journal;
    CountingEmitter emitter;
    bridge::AppServerEventPath path(journal, emitter, context.get_executor());
    auto pipeline = std::make_shared<agent::AgentEventPipeline>(context.get_executor(), path);
    agent::LaunchInputs inputs;
    inputs.sink = pipeline->sink(true);
    inputs.workspace.id = "w1";
    inputs.workspace.path = ".";
    inputs.workspace.codex_bin = std::string(ZAZAVA_SOURCE_DIR) + "/tests/fakes/fake_app_server.py";
    inputs.profile.id = "p1";
    inputs.client_version = "0.1.0";
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    auto session =
        asio::co_spawn(context, agent::spawn_app_server_session(inputs), asio::use_future).get();
    if (!session) {
      state.SkipWithError(session.error().c_str());
      break;
    }
    // The connected event plus every notification.
    while (emitter.delivered.load(std::memory_order_acquire) < count + 1)
      std::this_thread::yield();
    state.PauseTiming();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["notifications_per_s"] = static_cast<double>(count) / seconds;
    state.counters["delivered_MB"] = static_cast<double>(emitter.bytes.load()) / 1e6;
    asio::co_spawn(context, agent::close_app_server_session(*session), asio::use_future).get();
    guard.reset();
    context.stop();
    runner.join();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_NotificationsReaderToFanOut)
    ->Arg(100'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A streamed answer's delta notification, as codex 0.169 writes it.
boost::json::value delta_message(std::uint64_t n) {
  return boost::json::parse(
      R"({"method":"item/agentMessage/delta","params":{"threadId":"01a28538-7f86-7c71-909a-ef58bb2c0ca1",)"
      R"("turnId":"01a28538-7fba-7143-a4d3-beaaca2204fe","itemId":"msg_)" +
      std::to_string(n) + R"(","delta":"a few words of the answer "}})");
}

void BM_JournalMemoryAt20000(benchmark::State& state) {
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto journal = std::make_unique<bridge::AppServerEventJournal>();
    for (std::uint64_t n = 0; n < bridge::AppServerEventJournal::kCapacity; ++n) {
      journal->append(bridge::AppServerEvent{
          "w1", "managed::fake::local", "w1::managed::fake::local", {}, {}, delta_message(n)});
    }
    const std::size_t after = mallinfo2().uordblks;
    state.counters["journal_MB"] = static_cast<double>(after - before) / 1e6;
    state.counters["bytes_per_entry"] =
        static_cast<double>(after - before) / bridge::AppServerEventJournal::kCapacity;
    benchmark::DoNotOptimize(journal);
  }
}
BENCHMARK(BM_JournalMemoryAt20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
