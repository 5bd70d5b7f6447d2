// Events per second from the native side through the bridge to a window's
// socket that counts them, beside a bare Beast WebSocket echo of the same
// payloads on the same machine.
//
//   build-release/bench/bridge_events_bench

#include "common/net/tests/websocket_test_client.h"
#include "common/util/atomic_file.h"
#include "desktop/bridge/bridge_server.h"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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
    server = std::move(
        *zazava::bridge::BridgeServer::start(io.get_executor(), registry, {.web_root = root}));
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
