// Detached sessions: agent notifications per second forwarded from a fake
// app-server child through the workspace session broker (the zazava
// executable) to the desktop's subscription, beside the same stream read
// directly from a child of this process.
//
// The child replays N notifications (tests/fakes/fake_app_server.py, mode
// "replay") shortly after its handshake; the rate is taken from the first
// to the N-th notification that reaches the desktop's sink.
//
//   build-release/bench/broker_forwarding_bench

#include <benchmark/benchmark.h>

#include "bench/reference_ratio.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/broker_launch.h"
#include "desktop/settings/settings_document.h"

namespace {

using namespace zazava;
namespace asio = boost::asio;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kFakeAgent = std::string(ZAZAVA_SOURCE_DIR) + "/tests/fakes/fake_app_server.py";

// Counts the notifications of the replay (method "bench/tick").
struct TickCounter {
  std::atomic<std::uint64_t> seen{0};
  std::atomic<std::int64_t> first_ns{0};
  std::atomic<std::int64_t> last_ns{0};
  agent::EventSink sink() {
    return [this](agent::AppServerEvent event) {
      if (agent::message_method(event.message) != "bench/tick") return;
      const auto now = Clock::now().time_since_epoch().count();
      if (seen.fetch_add(1) == 0) first_ns = now;
      last_ns = now;
    };
  }
  double per_second(std::uint64_t count) const {
    const double seconds = static_cast<double>(last_ns - first_ns) / 1e9;
    return seconds > 0 ? static_cast<double>(count - 1) / seconds : 0;
  }
};

// A folder with the replay lines, and an application folder whose settings
// name the fake agent as the codex program (the broker checks it).
struct BenchFolder {
  explicit BenchFolder(std::uint64_t count) {
    root = fs::temp_directory_path() / ("broker-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "data");
    std::ofstream lines(root / "lines.jsonl");
    for (std::uint64_t n = 0; n < count; ++n)
      lines << R"({"method":"bench/tick","params":{"threadId":"t1","n":)" << n << "}}\n";
    auto pool = app_state::open_app_state_db(root / "data" / app_state::kAppStateFileName);
    auto settings = settings::default_app_settings();
    settings.codex_bin = kFakeAgent;
    if (pool) (void)settings::save_app_settings_document(*pool, settings, 1);
    ::setenv("FAKE_APP_SERVER_MODE", "replay", 1);
    ::setenv("FAKE_APP_SERVER_LINES", (root / "lines.jsonl").c_str(), 1);
    ::setenv("FAKE_APP_SERVER_DELAY_MS", "500", 1);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

struct Runtime {
  Runtime() {
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([this] { context.run(); });
  }
  ~Runtime() {
    guard.reset();
    context.stop();
    for (auto& t : threads)
      t.join();
  }
  template <class T>
  T run(asio::awaitable<T> task) {
    return asio::co_spawn(context, std::move(task), asio::use_future).get();
  }
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  std::vector<std::thread> threads;
};

// Waits for the replay to arrive, then records the iteration and closes the
// session; returns the iteration's seconds.
double finish_iteration(benchmark::State& state, Runtime& runtime, const TickCounter& counter,
                        std::uint64_t count, agent::SessionPtr session) {
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  while (counter.seen.load() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double seconds = static_cast<double>(counter.last_ns - counter.first_ns) / 1e9;
  state.SetIterationTime(seconds);
  state.counters["notifications_per_s"] = counter.per_second(count);
  runtime.run(agent::close_app_server_session(std::move(session)));
  return seconds;
}

void BM_DirectFromChild(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  BenchFolder folder(count);
  Runtime runtime;
  double total = 0;
  for (auto _ : state) {
    TickCounter counter;
    agent::LaunchInputs inputs;
    inputs.sink = counter.sink();
    inputs.workspace.id = "w1";
    inputs.workspace.path = folder.root.string();
    inputs.workspace.codex_bin = kFakeAgent;
    inputs.profile.id = "p1";
    inputs.client_version = "0.1.0";
    auto session = runtime.run(agent::spawn_app_server_session(std::move(inputs)));
    if (!session) {
      state.SkipWithError(session.error().c_str());
      break;
    }
    total += finish_iteration(state, runtime, counter, count, *session);
  }
  if (state.iterations() > 0)
    zazava::bench::keep_reference("direct_from_child",
                                  total / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

void BM_ThroughBroker(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  BenchFolder folder(count);
  Runtime runtime;
  const agent::BrokerLaunchSettings launch{folder.root / "data", ZAZAVA_DESKTOP_BINARY};
  int iteration = 0;
  double total = 0;
  for (auto _ : state) {
    TickCounter counter;
    agent::DetachedOpenParameters open;
    open.entry.id = "w1";
    open.entry.name = "Bench";
    open.entry.path = folder.root.string();
    open.default_codex_bin = kFakeAgent;
    open.client_version = "0.1.0";
    const std::string key = "detached::tab::bench-" + std::to_string(iteration++);
    open.profile.id = key;
    open.runtime_fingerprint = "bench";
    agent::DetachedSessionSinks sinks{counter.sink(), {}};
    auto session = runtime.run(
        agent::ensure_workspace_session_broker(launch, std::move(sinks), key, std::move(open)));
    if (!session) {
      state.SkipWithError(session.error().c_str());
      break;
    }
    total += finish_iteration(state, runtime, counter, count, *session);
  }
  if (state.iterations() > 0)
    zazava::bench::report_ratio(state, "direct_from_child",
                                total / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  if (auto info = agent::read_broker_info(launch.app_data_dir)) {
    (void)runtime.run(agent::shutdown_workspace_session_broker(*info));
  }
}

BENCHMARK(BM_DirectFromChild)
    ->Arg(100'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughBroker)
    ->Arg(100'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
