// The workspace thread scan and the thread-list cache of a workspace with
// 10,000 threads, with the real `codex app-server` listing generated
// rollouts (one real rollout, cloned with fresh ids). Beside the scan: the
// agent's own paging of the same list without our bookkeeping.
//
//   build-release/bench/workspace_scan_bench

#include <benchmark/benchmark.h>

#include "bench/reference_ratio.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/util/random_id.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/workspaces/tests/workspace_test_support.h"

namespace {

using namespace zazava;
namespace fs = std::filesystem;
namespace fx = zazava::testing;

// Keeps only the scans' final events: the pages' events cost nothing here.
class EventRecorder : public bridge::EventEmitter {
 public:
  void emit_json(std::string_view name, std::string_view payload) override {
    if (name != workspaces::kWorkspaceThreadScanEvent) return;
    if (payload.find(R"("phase":"completed")") == std::string_view::npos) return;
    std::lock_guard lock(mutex_);
    completed_.push_back(boost::json::parse(payload).as_object());
    changed_.notify_all();
  }
  bridge::ChatDelivery emit_json_to_chat_windows(std::string_view, std::string_view) override {
    return bridge::ChatDelivery::delivered;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return true; }
  // The `count`-th completed scan, waited for.
  std::optional<boost::json::object> wait_for_completed(std::size_t count) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::minutes(10),
                           [&] { return completed_.size() >= count; })) {
      return std::nullopt;
    }
    return completed_[count - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<boost::json::object> completed_;
};

constexpr int kThreads = 10'000;
constexpr std::string_view kToken = "bench-token";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// One program over a data folder: stores, sessions and workspaces.
struct Program {
  Program(const fs::path& data, workspaces::testing::Runtime& runtime, EventRecorder& events,
          const std::shared_ptr<agent::testing::TestStores>& routes)
      : stores(data), road(runtime.executor()) {
    agent::AgentSessionServices services = agent::testing::services_for(routes);
    services.find_workspace = stores.workspace_finder();
    sessions = std::make_shared<agent::AgentSessions>(runtime.executor(), std::move(services),
                                                      road.pipeline);
    workspaces = std::make_shared<workspaces::Workspaces>(runtime.executor(), runtime.blocking,
                                                          stores.refs(), sessions, events);
  }
  workspaces::testing::StateStores stores;
  agent::testing::EventRoad road;
  std::shared_ptr<agent::AgentSessions> sessions;
  std::shared_ptr<workspaces::Workspaces> workspaces;
};

struct Fixture {
  Fixture() {
    auto codex = fx::find_codex_program();
    if (!codex) return;
    server = std::make_unique<fx::FakeResponsesServer>(
        boost::json::parse(R"({"steps":[{"kind":"text","text":"done"}],"repeat_last":true})"),
        std::string(kToken));
    ::setenv("CODEX_HOME", (dir.path() / "codex-home").c_str(), 1);
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    fs::create_directories(dir.path() / "codex-home");
    fs::create_directories(dir.path() / "home");
    fs::create_directories(project() / "app");
    routes = std::make_shared<agent::testing::TestStores>();
    routes->settings.codex_bin = codex->string();
    app_state::ProviderDefinition provider;
    provider.id = "fake";
    provider.name = "Fake";
    provider.model = "fake-model";
    provider.default_supplier_id = "local";
    routes->routes.providers.push_back(provider);
    app_state::SupplierDefinition supplier;
    supplier.id = "local";
    supplier.base_url = server->base_url();
    supplier.wire_api = "responses";
    supplier.experimental_bearer_token = std::string(kToken);
    routes->routes.suppliers.push_back(supplier);

    program = std::make_unique<Program>(dir.path() / "data", runtime, events, routes);
    auto added = runtime.run(program->workspaces->add_workspace(
        project().string(), std::nullopt, workspaces::RouteSelection{"fake", {}, {}, {}}));
    if (!added) {
      std::fprintf(stderr, "add: %s\n", added.error().c_str());
      return;
    }
    events.wait_for_completed(1);
    workspace_id = added->id;
    // One real thread in the project's subfolder, then its rollout cloned.
    auto session = runtime.run(program->sessions->resolve_session_profile_id(
        workspace_id, agent::RouteRequest{"fake", {}, {}, {}}));
    boost::json::object params{{"cwd", (project() / "app").string()}};
    auto started = runtime.run(agent::send_session_request(*session, "thread/start", params));
    const std::string thread_id(started->at("result").at("thread").at("id").as_string());
    boost::json::object input{{"type", "text"}, {"text", "hello"}};
    boost::json::object turn{{"threadId", thread_id}, {"input", boost::json::array{input}}};
    (void)runtime.run(agent::send_app_server_request(
        *session, "turn/start", turn,
        agent::TurnStartRouteContext{"fake", "local", "fake-model", {}}));
    fs::path rollout;
    agent::testing::eventually([&] {
      for (const auto& entry :
           fs::recursive_directory_iterator(dir.path() / "codex-home/sessions")) {
        if (entry.path().string().find(thread_id) != std::string::npos) rollout = entry.path();
      }
      return !rollout.empty() && read(rollout).find("task_complete") != std::string::npos;
    });
    for (auto& [key, live] : program->sessions->registry().snapshot()) {
      runtime.run(agent::close_app_server_session(live));
    }
    const std::string text = read(rollout);
    for (int i = 1; i < kThreads; ++i) {
      const std::string id = random_uuid_v4();
      std::string name = rollout.filename().string();
      name.replace(name.find(thread_id), thread_id.size(), id);
      std::ofstream(rollout.parent_path() / name)
          << std::regex_replace(text, std::regex(thread_id), id);
    }
    auto connected = runtime.run(program->workspaces->connect_workspace(
        workspace_id, workspaces::RouteSelection{"fake", {}, {}, {}}));
    if (!connected) {
      std::fprintf(stderr, "connect: %s\n", connected.error().c_str());
      return;
    }
    // The agent indexes the rollouts in the background after its start.
    std::size_t listed = 0;
    ready = agent::testing::eventually([&] { return (listed = list_all()) >= kThreads; },
                                       std::chrono::minutes(5));
    if (!ready) std::fprintf(stderr, "the agent lists %zu threads\n", listed);
  }

  ~Fixture() {
    if (!program) return;
    for (auto& [key, live] : program->sessions->registry().snapshot()) {
      runtime.run(agent::close_app_server_session(live));
    }
  }

  fs::path project() const { return dir.path() / "project"; }

  // The agent's paging alone: every page of "thread/list", nothing recorded.
  std::size_t list_all() {
    auto session = runtime.run(program->sessions->resolve_session_profile_id(
        workspace_id, agent::RouteRequest{"fake", {}, {}, {}}));
    if (!session) return 0;
    std::size_t count = 0;
    boost::json::value cursor = nullptr;
    while (true) {
      boost::json::object params{{"cursor", cursor}, {"limit", 100}, {"sortKey", "updated_at"}};
      auto page = runtime.run(agent::send_session_request(*session, "thread/list", params));
      if (!page || !page->as_object().contains("result")) return count;
      const auto& result = page->at("result").as_object();
      count += result.at("data").as_array().size();
      const auto* next = result.if_contains("nextCursor");
      if (next == nullptr || !next->is_string()) return count;
      cursor = *next;
    }
  }

  fx::TempDir dir{"workspace-scan-bench"};
  std::unique_ptr<fx::FakeResponsesServer> server;
  std::shared_ptr<agent::testing::TestStores> routes;
  workspaces::testing::Runtime runtime;
  EventRecorder events;
  std::unique_ptr<Program> program;
  std::string workspace_id;
  bool ready = false;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_AgentThreadListPaging(benchmark::State& state) {
  auto& f = fixture();
  if (!f.ready) return state.SkipWithError("the codex fixture could not be prepared");
  std::size_t listed = 0;
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    listed = f.list_all();
  zazava::bench::keep_reference("agent_paging", zazava::bench::per_iteration(state, clock));
  state.counters["threads"] = static_cast<double>(listed);
}
BENCHMARK(BM_AgentThreadListPaging)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorkspaceSubtreeScan(benchmark::State& state) {
  auto& f = fixture();
  if (!f.ready) return state.SkipWithError("the codex fixture could not be prepared");
  std::int64_t matched = 0;
  std::size_t scans = 0;
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    auto started =
        f.runtime.run(f.program->workspaces->scan_workspace_subdirectory_threads(f.workspace_id));
    if (!started) return state.SkipWithError(started.error().c_str());
    auto done = f.events.wait_for_completed(2 + scans++);
    if (!done) return state.SkipWithError("the scan did not complete");
    matched = done->at("matched").as_int64();
    while (!f.program->stores.scans.copy().empty())
      std::this_thread::yield();
  }
  zazava::bench::report_ratio(state, "agent_paging", zazava::bench::per_iteration(state, clock));
  state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_WorkspaceSubtreeScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreadListCacheLoad(benchmark::State& state) {
  auto& f = fixture();
  if (!f.ready) return state.SkipWithError("the codex fixture could not be prepared");
  std::size_t threads = 0;
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    auto cache = f.runtime.run(f.program->workspaces->get_thread_list_cache());
    if (!cache) return state.SkipWithError(cache.error().c_str());
    threads = cache->entries.empty() ? 0 : cache->entries[0].threads.size();
  }
  zazava::bench::report_ratio(state, "agent_paging", zazava::bench::per_iteration(state, clock));
  state.counters["threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_ThreadListCacheLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
