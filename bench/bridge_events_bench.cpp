// Events per second from the native side through the bridge to a window
// that counts them (a bare socket, and a headless Chromium page running the
// front end's bridge shim), beside a bare Beast WebSocket echo of the same
// messages measured first in the same run (counter ratio_to_bare_echo_<size>:
// the bridge's time per batch over the echo's).
//
//   build-release/bench/bridge_events_bench
//
// The page benchmark needs /usr/bin/chromium and the front end's build
// (web/dist/bridge/shim.js); without them it is skipped with the reason.

#include "bench/counting_page_site.h"
#include "bench/reference_ratio.h"
#include "common/net/tests/websocket_test_client.h"
#include "common/process/environment.h"
#include "desktop/bridge/bridge_server.h"
#include "desktop/platform/web_view_host.h"

#include <benchmark/benchmark.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <filesystem>
#include <thread>

namespace {

namespace asio = boost::asio;
using zazava::net::testing::WebSocketTestClient;

constexpr int kBatch = 1000;

std::string payload_of(std::size_t size) {
  return "\"" + std::string(size, 'x') + "\"";
}

std::string echo_reference(std::int64_t size) {
  return "bare_echo_" + std::to_string(size);
}

// A bare Beast echo server on its own thread: every message comes back as
// is. Reading and writing run at the same time on both ends (one read and one
// write outstanding per stream, as Beast allows), so a batch larger than the
// sockets' buffers keeps flowing instead of filling both directions.
struct EchoRig {
  using Stream = boost::beast::websocket::stream<asio::ip::tcp::socket>;

  EchoRig() : acceptor(server_io, {asio::ip::make_address("127.0.0.1"), 0}), client(client_io) {
    asio::co_spawn(server_io, serve(), asio::detached);
    server_thread = std::thread([this] { server_io.run(); });
    client.next_layer().connect(acceptor.local_endpoint());
    // Small messages in both directions: without this, Nagle's algorithm
    // waits for delayed acknowledgements and the echo measures those.
    client.next_layer().set_option(asio::ip::tcp::no_delay(true));
    client.read_message_max(256 * 1024 * 1024);
    client.handshake("127.0.0.1", "/");
    client.text(true);
  }
  ~EchoRig() {
    boost::system::error_code ignored;
    client.close(boost::beast::websocket::close_code::normal, ignored);
    server_thread.join();
  }

  asio::awaitable<void> serve() {
    auto ws = std::make_shared<Stream>(co_await acceptor.async_accept(asio::use_awaitable));
    acceptor.close();
    ws->next_layer().set_option(asio::ip::tcp::no_delay(true));
    ws->read_message_max(256 * 1024 * 1024);
    co_await ws->async_accept(asio::use_awaitable);
    auto pending = std::make_shared<std::deque<std::string>>();
    auto writing = std::make_shared<bool>(false);
    boost::beast::flat_buffer buffer;
    for (;;) {
      auto [ec, size] = co_await ws->async_read(buffer, asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      pending->push_back(boost::beast::buffers_to_string(buffer.data()));
      buffer.consume(size);
      if (!*writing) {
        *writing = true;
        asio::co_spawn(server_io, drain(ws, pending, writing), asio::detached);
      }
    }
  }

  // Writes what the reader queued until the queue is empty (one thread, so
  // the two coroutines never touch the queue at once).
  static asio::awaitable<void> drain(std::shared_ptr<Stream> ws,
                                     std::shared_ptr<std::deque<std::string>> pending,
                                     std::shared_ptr<bool> writing) {
    ws->text(true);
    while (!pending->empty()) {
      auto [ec, size] = co_await ws->async_write(asio::buffer(pending->front()),
                                                 asio::as_tuple(asio::use_awaitable));
      if (ec) break;
      pending->pop_front();
    }
    *writing = false;
  }

  // Sends `count` copies of `message` while receiving as many echoes.
  void round_trip(const std::string& message, int count) {
    asio::co_spawn(
        client_io,
        [&]() -> asio::awaitable<void> {
          for (int i = 0; i < count; ++i)
            co_await client.async_write(asio::buffer(message), asio::use_awaitable);
        },
        asio::detached);
    asio::co_spawn(
        client_io,
        [&]() -> asio::awaitable<void> {
          boost::beast::flat_buffer buffer;
          for (int i = 0; i < count; ++i) {
            const auto size = co_await client.async_read(buffer, asio::use_awaitable);
            buffer.consume(size);
          }
        },
        asio::detached);
    client_io.run();
    client_io.restart();
  }

  asio::io_context server_io;
  asio::ip::tcp::acceptor acceptor;
  std::thread server_thread;
  asio::io_context client_io;
  Stream client;
};

// Echo of the message the bridge sends for one event: the reference the
// bridge benchmarks below report their ratio to.
void BM_BareBeastEcho(benchmark::State& state) {
  EchoRig rig;
  const std::string message = R"({"event":"zazava://bench","payload":)" +
                              payload_of(static_cast<std::size_t>(state.range(0))) + "}";
  const zazava::bench::LoopClock clock;
  for (auto _ : state)
    rig.round_trip(message, kBatch);
  zazava::bench::keep_reference(echo_reference(state.range(0)),
                                clock.seconds() / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(message.size()));
}
BENCHMARK(BM_BareBeastEcho)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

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
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      rig.server->emit_json("zazava://bench", payload);
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(rig.client->receive());
  }
  zazava::bench::report_ratio(state, echo_reference(state.range(0)),
                              clock.seconds() / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_BridgeEventsToWindow)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

struct PageRig {
  // Runs a coroutine on the host's strand and waits for it.
  template <class Body>
  auto run(Body body) {
    return asio::co_spawn(host->executor(), std::move(body), asio::use_future).get();
  }
  PageRig() {
    root = std::filesystem::temp_directory_path() /
           ("bridge-page-bench-" + std::to_string(::getpid()));
    if (auto written = zazava::bench::write_counting_page_site(root); !written) {
      error = written.error();
      return;
    }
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
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      rig.server->emit_json("zazava://bench", payload);
    sent += kBatch;
    if (auto counted = rig.counted_at_least(sent); !counted) {
      state.SkipWithError(counted.error().c_str());
      return;
    }
  }
  zazava::bench::report_ratio(state, echo_reference(state.range(0)),
                              clock.seconds() / static_cast<double>(state.iterations()));
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_BridgeEventsToPage)->Arg(64)->Arg(1024)->Arg(16 * 1024)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
