// Request body intake of zelm's per-target Responses route beside a bare
// Beast reader, for 2, 20 and 100 MB agent requests on loopback.
//
// Each server runs in a child process of its own (this program started
// again with "serve-zelm" or "serve-bare"), so that its peak memory can be
// read from /proc: the figure printed is the child's peak resident size
// during its first request above its size at rest, and that as a multiple
// of the body. MB/s is the body size
// over the time from the first byte sent to the whole answer received.
//
// The zelm child serves the route the sidecar serves (token check, reading
// and checking the request, conversion, the upstream chat-completions call)
// against a supplier in a third process that reads the converted body and
// answers at once. The intake child is zelm's HTTP server with a route that
// only reads the JSON body (the server's share). The bare child reads the
// body into a string with Beast's request parser and answers "{}".
//
//   build-release/bench/zelm_body_intake [runs-per-size]

#include "bench/zelm_target_app.h"
#include "common/net/application.h"
#include "common/net/extractors.h"
#include "common/net/http_server.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = zazava::net;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// --- the servers (child processes) -------------------------------------------

void announce_port(unsigned short port) {
  std::printf("%u\n", port);
  std::fflush(stdout);
}

// Runs until the parent closes our standard input.
void run_until_stdin_closes(asio::io_context& io, unsigned threads) {
  std::vector<std::thread> runners;
  for (unsigned i = 0; i < threads; ++i)
    runners.emplace_back([&] { io.run(); });
  char byte;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  std::_Exit(0);
}

// Serves `app` on the project's HTTP server until the parent lets go.
int serve(std::shared_ptr<net::Application> app) {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  net::HttpServer server(io.get_executor(), std::move(app));
  if (!server.listen({asio::ip::make_address("127.0.0.1"), 0})) return 1;
  server.start();
  announce_port(server.local_endpoints().front().port());
  run_until_stdin_closes(io, 2);
  return 0;
}

int serve_supplier() {
  auto app = std::make_shared<net::Application>();
  app->router().route(
      http::verb::post, "/v1/chat/completions",
      [](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
        (void)co_await ctx.body(1ull << 30);
        co_return net::make_json_response(
            http::status::ok,
            R"({"id":"c","object":"chat.completion","created":1,"model":"m","choices":[{"index":0,"message":{"role":"assistant","content":"ok"},"finish_reason":"stop"}],"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":2}})");
      });
  return serve(std::move(app));
}

int serve_zelm(unsigned short supplier_port) {
  spdlog::set_level(spdlog::level::warn);
  asio::thread_pool writers(1);
  return serve(make_zelm_target_app(supplier_port, writers.get_executor()));
}

// The HTTP server zelm runs on, with a route that only takes the JSON body
// in: the server's share of the route's intake.
int serve_intake() {
  auto app = std::make_shared<net::Application>();
  app->router().route(
      http::verb::post, "/intake", [](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
        auto body = co_await net::json_payload(ctx, zelm::target_route::kTargetResponsesBodyLimit);
        if (!body) co_return std::unexpected(std::move(body.error()));
        co_return net::make_json_response(http::status::ok, "{}");
      });
  return serve(std::move(app));
}

asio::awaitable<void> bare_session(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  buffer.reserve(64 * 1024);  // Beast reads at most 64 KiB at a time
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(1ull << 30);
    auto [read_ec, n] = co_await http::async_read(stream, buffer, parser, kTuple);
    if (read_ec) break;
    http::response<http::string_body> response(http::status::ok, 11);
    response.set(http::field::content_type, "application/json");
    response.body() = "{}";
    response.keep_alive(parser.keep_alive());
    response.prepare_payload();
    auto [write_ec, m] = co_await http::async_write(stream, response, kTuple);
    if (write_ec || !response.keep_alive()) break;
  }
}

int serve_bare() {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (;;) {
          auto [ec, socket] = co_await acceptor.async_accept(kTuple);
          if (ec) co_return;
          asio::co_spawn(io, bare_session(std::move(socket)), asio::detached);
        }
      },
      asio::detached);
  announce_port(acceptor.local_endpoint().port());
  run_until_stdin_closes(io, 2);
  return 0;
}

// --- the parent: children, client, figures ------------------------------------

struct Child {
  pid_t pid = -1;
  int to_child = -1;  // its standard input; closing it ends the child
  unsigned short port = 0;
};

Child start_child(const std::vector<std::string>& args) {
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv;
  std::string self = "/proc/self/exe";
  argv.push_back(self.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) {
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  child.to_child = in[1];
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n')
    line.push_back(c);
  ::close(out[0]);
  child.port = static_cast<unsigned short>(std::atoi(line.c_str()));
  if (child.port == 0) std::abort();
  return child;
}

void stop_child(Child& child) {
  ::close(child.to_child);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
}

// A field of /proc/PID/status in kB.
long proc_status_kb(pid_t pid, std::string_view field) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// An agent request whose bulk is one long tool output, as in a long session.
std::string agent_request(std::size_t bytes) {
  std::string output;
  output.reserve(bytes + 128);
  const std::string line =
      "drwxr-xr-x  5 user user  4096 Dec 18 03:00 some/directory/name/with/a/long/path.txt\\n";
  while (output.size() + line.size() < bytes)
    output += line;
  return fmt::format(
      R"({{"model":"m","stream":false,"input":[{{"type":"message","role":"user","content":[{{"type":"input_text","text":"list files"}}]}},{{"type":"function_call","call_id":"c1","name":"shell","arguments":"{{\"cmd\":\"ls -la\"}}"}},{{"type":"function_call_output","call_id":"c1","output":"{}"}}]}})",
      output);
}

// Sends one request on a fresh connection and waits for the whole answer.
// Returns the seconds taken, or a negative number when the answer was not 200.
double timed_request(unsigned short port, const std::string& head, const std::string& body) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  for (const std::string* part : {&head, &body}) {
    std::size_t sent = 0;
    while (sent < part->size()) {
      const auto n = ::send(fd, part->data() + sent, part->size() - sent, MSG_NOSIGNAL);
      if (n <= 0) std::abort();
      sent += static_cast<std::size_t>(n);
    }
  }
  std::string answer;
  char chunk[16 * 1024];
  for (;;) {
    const auto n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
    const auto end = answer.find("\r\n\r\n");
    if (end == std::string::npos) continue;
    const auto length_at = answer.find("Content-Length: ");
    if (length_at == std::string::npos || length_at > end) continue;
    const auto length = std::strtoul(answer.c_str() + length_at + 16, nullptr, 10);
    if (answer.size() >= end + 4 + length) break;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fd);
  if (!answer.starts_with("HTTP/1.1 200")) {
    std::fprintf(stderr, "answer: %.300s\n", answer.c_str());
    return -1;
  }
  return seconds;
}

struct Figures {
  double mb_per_second = 0;
  double peak_mb = 0;
};

// A fresh server for each size: its peak resident size since start is the
// peak of this size alone.
enum class Server { kBare, kIntake, kZelm };

Figures measure(Server kind, unsigned short supplier_port, const std::string& body, int runs) {
  const bool zelm = kind == Server::kZelm;
  Child server = zelm ? start_child({"serve-zelm", std::to_string(supplier_port)})
                 : kind == Server::kIntake ? start_child({"serve-intake"})
                                           : start_child({"serve-bare"});
  const std::string target = zelm ? "/zazava/t1/v1/responses" : "/intake";
  const std::string head = fmt::format(
      "POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {}\r\n"
      "Content-Type: application/json\r\nContent-Length: {}\r\nConnection: close\r\n\r\n",
      target, kBenchTargetToken, body.size());
  const long rest_kb = proc_status_kb(server.pid, "VmRSS:");
  std::vector<double> seconds;
  long peak_kb = 0;
  for (int i = 0; i < runs; ++i) {
    const double taken = timed_request(server.port, head, body);
    if (taken < 0) std::exit(1);
    seconds.push_back(taken);
    // The first request's peak: later ones may add what the allocator kept
    // from earlier ones in other threads' arenas.
    if (i == 0) peak_kb = proc_status_kb(server.pid, "VmHWM:");
  }
  stop_child(server);
  std::sort(seconds.begin(), seconds.end());
  const double mb = static_cast<double>(body.size()) / 1e6;
  return {mb / seconds[seconds.size() / 2], static_cast<double>(peak_kb - rest_kb) / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve-supplier") return serve_supplier();
  if (mode == "serve-zelm" && argc > 2) {
    return serve_zelm(static_cast<unsigned short>(std::atoi(argv[2])));
  }
  if (mode == "serve-bare") return serve_bare();
  if (mode == "serve-intake") return serve_intake();
  ::signal(SIGPIPE, SIG_IGN);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  Child supplier = start_child({"serve-supplier"});
  fmt::print("MB/s (ratio to bare Beast) and peak memory above rest (multiple of the body)\n");
  fmt::print("{:>6} | {:>10} {:>10} | {:>17} {:>10} | {:>17} {:>10}\n", "body", "bare", "peak",
             "server intake", "peak", "zelm route", "peak");
  for (const std::size_t megabytes : {2u, 20u, 100u}) {
    const std::string body = agent_request(megabytes * 1000 * 1000);
    const double mb = static_cast<double>(body.size()) / 1e6;
    const auto bare = measure(Server::kBare, supplier.port, body, runs);
    const auto intake = measure(Server::kIntake, supplier.port, body, runs);
    const auto zelm = measure(Server::kZelm, supplier.port, body, runs);
    const auto rate = [&](const Figures& f) {
      return fmt::format("{:.0f} ({:.2f}x)", f.mb_per_second, f.mb_per_second / bare.mb_per_second);
    };
    const auto peak = [&](const Figures& f) {
      return fmt::format("{:.0f}MB {:.1f}x", f.peak_mb, f.peak_mb / mb);
    };
    fmt::print("{:>4}MB | {:>10.0f} {:>10} | {:>17} {:>10} | {:>17} {:>10}\n", megabytes,
               bare.mb_per_second, peak(bare), rate(intake), peak(intake), rate(zelm), peak(zelm));
  }
  stop_child(supplier);
  return 0;
}
