// Agent events: notifications per second from a flooding fake app-server
// through the stdout reader, the event path (journal) and the fan-out to the
// chat windows, beside the same flood read bare from the child's pipe
// (counter ratio_to_bare_pipe_read: time over the bare read's); and the
// memory of a full event journal (20,000 entries) beside the bytes of the
// lines it holds (counter ratio_to_line_bytes).
//
// Both rates are taken from the first notification to the last, so the
// Python child's start-up and handshake are left out.
//
//   build-release/bench/agent_events_bench

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "bench/reference_ratio.h"
#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/event_pipeline.h"
#include "desktop/bridge/app_server_event_journal.h"
#include "desktop/bridge/app_server_event_path.h"

namespace {

using namespace zazava;
namespace asio = boost::asio;

using Clock = std::chrono::steady_clock;

constexpr std::string_view kTickMethod = "bench/tick";

std::string fake_app_server() {
  return std::string(ZAZAVA_SOURCE_DIR) + "/tests/fakes/fake_app_server.py";
}

// Counts what reaches the chat windows and notes when the first flood
// notification arrived (emits come from the one reader strand).
class CountingEmitter : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view, std::string_view) override {}
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view,
                                                 std::string_view payload) override {
    if (first_tick == Clock::time_point{} && payload.find(kTickMethod) != std::string_view::npos)
      first_tick = Clock::now();
    bytes.fetch_add(payload.size(), std::memory_order_relaxed);
    delivered.fetch_add(1, std::memory_order_release);
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }
  std::atomic<std::uint64_t> delivered{0};
  std::atomic<std::uint64_t> bytes{0};
  Clock::time_point first_tick;
};

// The reference: the same child and flood, its stdout read bare from a pipe
// and split into lines, nothing parsed. Returns the seconds from the first
// notification line to the last, or -1 when the child could not run.
double bare_flood_read_seconds(std::uint64_t count) {
  int to_child[2];
  int from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    const std::string program = fake_app_server();
    ::execl(program.c_str(), program.c_str(), "app-server", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  const std::string handshake =
      "{\"id\":1,\"method\":\"initialize\",\"params\":{}}\n{\"method\":\"initialized\"}\n";
  if (::write(to_child[1], handshake.data(), handshake.size()) < 0) return -1;
  std::string pending;
  std::uint64_t ticks = 0;
  Clock::time_point first;
  Clock::time_point last;
  char chunk[1 << 16];
  while (ticks < count) {
    const auto n = ::read(from_child[0], chunk, sizeof chunk);
    if (n <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(n));
    std::size_t begin = 0;
    for (std::size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
      if (std::string_view(pending).substr(begin, end - begin).find(kTickMethod) ==
          std::string_view::npos)
        continue;
      if (ticks++ == 0) first = Clock::now();
      last = Clock::now();
    }
    pending.erase(0, begin);
  }
  ::close(to_child[1]);
  ::close(from_child[0]);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return ticks == count ? std::chrono::duration<double>(last - first).count() : -1;
}

// Notes the rate of `count` notifications in `total` seconds over all
// iterations (from the first to the last, so count - 1 intervals); returns
// the mean seconds per iteration.
double record_flood_rate(benchmark::State& state, std::uint64_t count, double total) {
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["notifications_per_s"] = static_cast<double>(count - 1) / mean;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  return mean;
}

void BM_BarePipeReadOfFlood(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  ::setenv("FAKE_APP_SERVER_MODE", "flood", 1);
  ::setenv("FAKE_APP_SERVER_COUNT", std::to_string(count).c_str(), 1);
  double total = 0;
  for (auto _ : state) {
    const double seconds = bare_flood_read_seconds(count);
    if (seconds <= 0) {
      state.SkipWithError("the fake app-server did not flood");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  zazava::bench::keep_reference("bare_pipe_read", record_flood_rate(state, count, total));
}
BENCHMARK(BM_BarePipeReadOfFlood)
    ->Arg(100'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_NotificationsReaderToFanOut(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  ::setenv("FAKE_APP_SERVER_MODE", "flood", 1);
  ::setenv("FAKE_APP_SERVER_COUNT", std::to_string(count).c_str(), 1);
  double total = 0;
  for (auto _ : state) {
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
    inputs.workspace.codex_bin = fake_app_server();
    inputs.profile.id = "p1";
    inputs.client_version = "0.1.0";
    auto session =
        asio::co_spawn(context, agent::spawn_app_server_session(inputs), asio::use_future).get();
    if (!session) {
      state.SkipWithError(session.error().c_str());
      break;
    }
    // The connected event plus every notification.
    while (emitter.delivered.load(std::memory_order_acquire) < count + 1)
      std::this_thread::yield();
    const auto done = Clock::now();
    // Read after the acquire above, which follows the emit that set it.
    const double seconds = std::chrono::duration<double>(done - emitter.first_tick).count();
    state.SetIterationTime(seconds);
    total += seconds;
    state.counters["delivered_MB"] = static_cast<double>(emitter.bytes.load()) / 1e6;
    asio::co_spawn(context, agent::close_app_server_session(*session), asio::use_future).get();
    guard.reset();
    context.stop();
    runner.join();
  }
  if (state.iterations() > 0 && total > 0)
    zazava::bench::report_ratio(state, "bare_pipe_read", record_flood_rate(state, count, total));
}
BENCHMARK(BM_NotificationsReaderToFanOut)
    ->Arg(100'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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
    std::size_t line_bytes = 0;
    for (std::uint64_t n = 0; n < bridge::AppServerEventJournal::kCapacity; ++n) {
      auto message = delta_message(n);
      line_bytes += boost::json::serialize(message).size() + 1;
      journal->append(bridge::AppServerEvent{
          "w1", "managed::fake::local", "w1::managed::fake::local", {}, {}, std::move(message)});
    }
    const std::size_t after = mallinfo2().uordblks;
    // The reference: the agent's lines as they arrived, newline included.
    state.counters["ratio_to_line_bytes"] =
        static_cast<double>(after - before) / static_cast<double>(line_bytes);
    state.counters["journal_MB"] = static_cast<double>(after - before) / 1e6;
    state.counters["bytes_per_entry"] =
        static_cast<double>(after - before) / bridge::AppServerEventJournal::kCapacity;
    benchmark::DoNotOptimize(journal);
  }
}
BENCHMARK(BM_JournalMemoryAt20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
