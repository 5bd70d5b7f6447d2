// Notifications of 1 KB per second delivered into a headless Chromium page
// that runs the front end's bridge shim, with the bridge sending each event
// as a message of its own (joined:0) and joining what is queued together
// (joined:1), beside the same bridge sending to a bare WebSocket client that
// counts the events (the reference, in the same run).
//
//   build-release/bench/bridge_page_delivery_bench
//
// The page benchmarks need /usr/bin/chromium and the front end's build
// (web/dist/bridge/shim.js); without them they are skipped with the reason.

#include "bench/counting_page_site.h"
#include "common/net/tests/websocket_test_client.h"
#include "common/process/environment.h"
#include "desktop/bridge/bridge_server.h"
#include "desktop/platform/web_view_host.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include <filesystem>
#include <thread>

namespace {

namespace asio = boost::asio;
using zazava::net::testing::WebSocketTestClient;

// Events sent per iteration: enough that the writer falls behind and the
// page's per-message cost shows.
constexpr int kBurst = 10'000;
constexpr std::string_view kEvent = "zazava://bench";

// A notification-shaped payload of about 1 KB.
std::string notification_payload() {
  return R"({"method":"item/agentMessage/delta","params":{"threadId":"t","delta":")" +
         std::string(960, 'x') + "\"}}";
}

// A bridge serving the counting page (and the shim) on its own thread.
struct BridgeRig {
  explicit BridgeRig(bool joined) {
    root = std::filesystem::temp_directory_path() /
           ("bridge-page-delivery-bench-" + std::to_string(::getpid()));
    if (auto written = zazava::bench::write_counting_page_site(root); !written) {
      error = written.error();
      return;
    }
    server = std::move(*zazava::bridge::BridgeServer::start(
        io.get_executor(), registry,
        {.assets = zazava::bridge::folder_asset_source(root), .join_queued_messages = joined}));
    thread = std::thread([this] { io.run(); });
  }
  ~BridgeRig() {
    if (server) server->request_stop();
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    server.reset();
    std::filesystem::remove_all(root);
  }

  std::string error;
  std::filesystem::path root;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  zazava::bridge::CommandRegistry registry;
  std::unique_ptr<zazava::bridge::BridgeServer> server;
  std::thread thread;
};

// The counting page in headless Chromium, listening.
struct PageRig {
  template <class Body>
  auto run(Body body) {
    return asio::co_spawn(host->executor(), std::move(body), asio::use_future).get();
  }
  explicit PageRig(BridgeRig& bridge) : bridge(bridge) {
    zazava::platform::BrowserLaunchOptions options;
    options.profile_dir = bridge.root / "profile";
    options.headless = zazava::platform::HeadlessMode::always;
    options.env = zazava::process::current_environment();
    options.join_runtime_job = false;
    host = std::make_unique<zazava::platform::WebViewHost>(bridge.io.get_executor(),
                                                           std::move(options));
    auto opened = run([this]() -> asio::awaitable<std::expected<void, std::string>> {
      // Named first: g++ 12 destroys temporaries of a co_await expression twice.
      zazava::platform::WindowSpec spec{
          "main", this->bridge.server->open_window("main"), std::nullopt, true, {}};
      auto created = co_await host->create_window(std::move(spec));
      if (!created) co_return std::unexpected(created.error());
      window = *created;
      for (int attempt = 0; attempt < 200; ++attempt) {
        auto ready = co_await window->evaluate("window.benchReady.then(() => true)", true);
        if (ready && *ready == boost::json::value(true))
          co_return std::expected<void, std::string>{};
        asio::steady_timer pause(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::use_awaitable);
      }
      co_return std::unexpected(std::string("the page never listened"));
    });
    if (!opened) error = opened.error();
  }
  ~PageRig() {
    run([this]() -> asio::awaitable<int> {
      co_await host->shutdown();
      co_return 0;
    });
    window.reset();
    host.reset();
  }
  std::expected<long, std::string> counted_at_least(long n) {
    return run([this, n]() -> asio::awaitable<std::expected<long, std::string>> {
      const std::string expression = "window.benchUntil(" + std::to_string(n) + ")";
      auto counted = co_await window->evaluate(expression, true);
      if (!counted) co_return std::unexpected(counted.error());
      co_return static_cast<long>(counted->to_number<double>());
    });
  }

  BridgeRig& bridge;
  std::string error;
  std::unique_ptr<zazava::platform::WebViewHost> host;
  std::shared_ptr<zazava::platform::WebViewWindow> window;
};

void BM_NotificationsIntoPage(benchmark::State& state) {
  BridgeRig bridge(state.range(0) != 0);
  if (!bridge.error.empty()) {
    state.SkipWithError(bridge.error.c_str());
    return;
  }
  PageRig page(bridge);
  if (!page.error.empty()) {
    state.SkipWithError(page.error.c_str());
    return;
  }
  const std::string payload = notification_payload();
  long sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      bridge.server->emit_json(kEvent, payload);
    sent += kBurst;
    if (auto counted = page.counted_at_least(sent); !counted) {
      state.SkipWithError(counted.error().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.SetBytesProcessed(state.iterations() * kBurst * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_NotificationsIntoPage)->ArgName("joined")->Arg(0)->Arg(1)->UseRealTime();

// The reference: the same bridge and events to a bare WebSocket client that
// only counts the events each message carries.
void BM_NotificationsToBareSocket(benchmark::State& state) {
  BridgeRig bridge(state.range(0) != 0);
  if (!bridge.error.empty()) {
    state.SkipWithError(bridge.error.c_str());
    return;
  }
  const std::string url = bridge.server->open_window("main");
  WebSocketTestClient client(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), bridge.server->port()),
      "/bridge?label=main&token=" + url.substr(url.find("token=") + 6),
      WebSocketTestClient::Headers{{"Origin", bridge.server->origin()}});
  client.send(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"zazava://bench"}})");
  client.receive();
  const std::string payload = notification_payload();
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i)
      bridge.server->emit_json(kEvent, payload);
    long received = 0;
    while (received < kBurst) {
      auto message = client.receive();
      if (!message) {
        state.SkipWithError("the bridge closed the socket");
        return;
      }
      // A joined message is an array; counting its members needs the parse
      // a page would do anyway.
      const auto value = boost::json::parse(*message);
      received += value.is_array() ? static_cast<long>(value.get_array().size()) : 1;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.SetBytesProcessed(state.iterations() * kBurst * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_NotificationsToBareSocket)->ArgName("joined")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
