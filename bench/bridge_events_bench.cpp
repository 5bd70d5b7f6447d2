// Events per second from the native side through the bridge to a window
// that counts them (a bare socket, and a headless Chromium page running the
// front end's bridge shim), beside a bare Beast WebSocket echo of the same
// payloads on the same machine.
//
//   build-release/bench/bridge_events_bench
//
// The page benchmark needs /usr/bin/chromium and the front end's build
// (web/dist/bridge/shim.js); without them it is skipped with the reason.

#include "common/net/tests/websocket_test_client.h"
#include "common/process/environment.h"
#include "common/util/atomic_file.h"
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
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <filesystem>
#include <thread>

namespace {

namespace asio = boost::asio;
using zazava::net::testing::WebSocketTestClient;

constexpr int kBatch = 1000;

std::string payload_of(std::size_t size) {
  return "\"" + std::string(size, 'x') + "\"";
}

// A bridge serving a one-page build, one window listening to one event.
struct BridgeRig {
  BridgeRig() {
    root = std::filesystem::temp_directory_path() / ("bridge-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    (void)zazava::write_file_atomically(root / "index.html", "<html><head></head></html>", 0644);
    (void)zazava::write_file_atomically(
        root / "zazava-context.json",
        R"({"assets":{"/index.html":{"contentType":"text/html; charset=utf-8"}}})", 0644);
    server = std::move(*zazava::bridge::BridgeServer::start(
        io.get_executor(), registry, {.assets = zazava::bridge::folder_asset_source(root)}));
    thread = std::thread([this] { io.run(); });
    const std::string url = server->open_window("main");
    const std::string token = url.substr(url.find("token=") + 6);
    client = std::make_unique<WebSocketTestClient>(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server->port()),
        "/bridge?label=main&token=" + token,
        WebSocketTestClient::Headers{{"Origin", server->origin()}});
    client->send(R"({"id":1,"cmd":"plugin:event|listen","args":{"event":"zazava://bench"}})");
    client->receive();
  }
  ~BridgeRig() {
    client.reset();
    server->request_stop();
    work.reset();
    io.stop();
    thread.join();
    server.reset();
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  zazava::bridge::CommandRegistry registry;
  std::unique_ptr<zazava::bridge::BridgeServer> server;
  std::thread thread;
  std::unique_ptr<WebSocketTestClient> client;
};

void BM_BridgeEventsToWindow(benchmark::State& state) {
  BridgeRig rig;
  const std::string payload = payload_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      rig.server->emit_json("zazava://bench", payload);
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(rig.client->receive());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_BridgeEventsToWindow)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

// The front end's bridge shim and a page that counts one event; the page
// answers `benchUntil(n)` once it has counted n events.
constexpr std::string_view kCountingPage = R"(<html><head></head><body><script>
window.benchCount = 0;
let waiters = [];
const settle = () => { waiters = waiters.filter((w) => (window.benchCount >= w.n ? (w.resolve(window.benchCount), false) : true)); };
window.benchReady = window.__ZAZAVA__.event.listen("zazava://bench", () => { window.benchCount += 1; settle(); });
window.benchUntil = (n) => new Promise((resolve) => { waiters.push({ n, resolve }); settle(); });
</script></body></html>)";

struct PageRig {
  // Runs a coroutine on the host's strand and waits for it.
  template <class Body>
  auto run(Body body) {
    return asio::co_spawn(host->executor(), std::move(body), asio::use_future).get();
  }
  PageRig() {
    root = std::filesystem::temp_directory_path() /
           ("bridge-page-bench-" + std::to_string(::getpid()));
    const auto shim =
        zazava::read_file(std::filesystem::path(ZAZAVA_SOURCE_DIR) / "web/dist/bridge/shim.js");
    if (!shim) {
      error = "no front-end build: " + shim.error();
      return;
    }
    std::filesystem::create_directories(root / "bridge");
    (void)zazava::write_file_atomically(root / "bridge/shim.js", *shim, 0644);
    (void)zazava::write_file_atomically(root / "index.html", std::string(kCountingPage), 0644);
    (void)zazava::write_file_atomically(
        root / "zazava-context.json",
        R"({"assets":{"/index.html":{"contentType":"text/html; charset=utf-8"},)"
        R"("/bridge/shim.js":{"contentType":"text/javascript; charset=utf-8"}},)"
        R"("csp":{"directives":{"default-src":["'self'"],"script-src":["'self'","'unsafe-inline'"]}},)"
        R"("bridgeShim":"/bridge/shim.js"})",
        0644);
    server = std::move(*zazava::bridge::BridgeServer::start(
        io.get_executor(), registry, {.assets = zazava::bridge::folder_asset_source(root)}));
    thread = std::thread([this] { io.run(); });
    zazava::platform::BrowserLaunchOptions options;
    options.profile_dir = root / "profile";
    options.headless = zazava::platform::HeadlessMode::always;
    options.env = zazava::process::current_environment();
    options.join_runtime_job = false;
    host = std::make_unique<zazava::platform::WebViewHost>(io.get_executor(), std::move(options));
    auto opened = run([this]() -> asio::awaitable<std::expected<void, std::string>> {
      // Named first: g++ 12 destroys temporaries of a co_await expression twice.
      zazava::platform::WindowSpec spec{
          "main", server->open_window("main"), std::nullopt, true, {}};
      auto created = co_await host->create_window(std::move(spec));
      if (!created) co_return std::unexpected(created.error());
      window = *created;
      // The page's listen resolves once the bridge has registered it.
      for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string listening = "window.benchReady.then(() => true)";
        auto ready = co_await window->evaluate(listening, true);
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
    if (host)
      run([this]() -> asio::awaitable<int> {
        co_await host->shutdown();
        co_return 0;
      });
    if (server) server->request_stop();
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    window.reset();
    host.reset();
    server.reset();
    std::filesystem::remove_all(root);
  }
  std::expected<long, std::string> counted_at_least(long n) {
    return run([this, n]() -> asio::awaitable<std::expected<long, std::string>> {
      const std::string expression = "window.benchUntil(" + std::to_string(n) + ")";
      auto counted = co_await window->evaluate(expression, true);
      if (!counted) co_return std::unexpected(counted.error());
      co_return static_cast<long>(counted->to_number<double>());
    });
  }

  std::string error;
  std::filesystem::path root;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  zazava::bridge::CommandRegistry registry;
  std::unique_ptr<zazava::bridge::BridgeServer> server;
  std::unique_ptr<zazava::platform::WebViewHost> host;
  std::shared_ptr<zazava::platform::WebViewWindow> window;
  std::thread thread;
};

void BM_BridgeEventsToPage(benchmark::State& state) {
  PageRig rig;
  if (!rig.error.empty()) {
    state.SkipWithError(rig.error.c_str());
    return;
  }
  const std::string payload = payload_of(static_cast<std::size_t>(state.range(0)));
  long sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      rig.server->emit_json("zazava://bench", payload);
    sent += kBatch;
    if (auto counted = rig.counted_at_least(sent); !counted) {
      state.SkipWithError(counted.error().c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_BridgeEventsToPage)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

// A bare Beast echo server on its own thread: every message comes back as is.
struct EchoRig {
  EchoRig() : acceptor(io, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread = std::thread([this] {
      auto socket = acceptor.accept();
      boost::beast::websocket::stream<asio::ip::tcp::socket> ws(std::move(socket));
      ws.accept();
      boost::beast::flat_buffer buffer;
      boost::system::error_code ec;
      for (;;) {
        ws.read(buffer, ec);
        if (ec) return;
        ws.text(ws.got_text());
        ws.write(buffer.data(), ec);
        if (ec) return;
        buffer.consume(buffer.size());
      }
    });
    client = std::make_unique<WebSocketTestClient>(acceptor.local_endpoint(), "/");
  }
  ~EchoRig() {
    client->close();
    client.reset();
    thread.join();
  }
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor;
  std::thread thread;
  std::unique_ptr<WebSocketTestClient> client;
};

void BM_BareBeastEcho(benchmark::State& state) {
  EchoRig rig;
  const std::string message = R"({"event":"zazava://bench","payload":)" +
                              payload_of(static_cast<std::size_t>(state.range(0))) + "}";
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      rig.client->send(message);
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(rig.client->receive());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_BareBeastEcho)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
