// Latency that zelm's per-target Responses route adds on loopback: the agent
// calling a supplier's Responses-shaped answer directly, against the same
// answer reached through zelm from a chat-completions supplier. Both
// suppliers run in this process on the project's HTTP server and answer at
// once, so what differs is zelm's work: token check, request conversion, the
// upstream call on the pooled client and the answer translation.
//
// Prints p50 and p99 per request (whole answers: until the body has arrived;
// streams: until the last event) at 1 and 200 concurrent callers.
//
//   build-release/bench/zelm_target_latency [requests-per-level]

#include "bench/zelm_target_app.h"
#include "common/log/log.h"
#include "common/net/application.h"
#include "common/net/event_stream.h"
#include "common/net/http_client.h"
#include "common/net/http_server.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/stream_translator.h"
#include "zelm/server/routes/zazava/target_responses.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace net = zazava::net;
namespace json = boost::json;
using namespace zelm::target_route;

namespace {

constexpr int kTextPieces = 20;

std::string chat_chunk(std::string_view delta, std::string_view finish = "null") {
  return fmt::format(
      "data: "
      "{{\"id\":\"chatcmpl-b\",\"object\":\"chat.completion.chunk\",\"created\":1,\"model\":\"m\","
      "\"choices\":[{{\"index\":0,\"delta\":{},\"finish_reason\":{}}}]}}\n\n",
      delta, finish);
}

// The chat supplier's stream, and the Responses stream the direct supplier
// sends (the same answer, translated once up front).
struct Answers {
  std::vector<std::string> chat_stream;
  std::string chat_whole;
  std::vector<std::string> responses_stream;
  std::string responses_whole;
};

Answers make_answers() {
  Answers answers;
  answers.chat_stream.push_back(chat_chunk(R"({"role":"assistant","content":""})"));
  std::string text;
  for (int i = 0; i < kTextPieces; ++i) {
    answers.chat_stream.push_back(chat_chunk(R"({"content":"word "})"));
    text += "word ";
  }
  answers.chat_stream.push_back(chat_chunk("{}", "\"stop\""));
  answers.chat_stream.push_back("data: [DONE]\n\n");
  answers.chat_whole = fmt::format(
      R"({{"id":"chatcmpl-b","object":"chat.completion","created":1,"model":"m","choices":[{{"index":0,"message":{{"role":"assistant","content":"{}"}},"finish_reason":"stop"}}],"usage":{{"prompt_tokens":5,"completion_tokens":20,"total_tokens":25}}}})",
      text);
  ResponsesStreamTranslator translator("resp_b", "m", {}, {});
  translator.start();
  for (const auto& chunk : answers.chat_stream) {
    translator.handle_event_text(std::string_view(chunk).substr(6, chunk.size() - 8));
  }
  answers.responses_stream = translator.take_frames();
  answers.responses_stream.emplace_back(kDoneMarker);
  ConvertedChatRequest converted;
  answers.responses_whole = sorted_json(
      chat_completion_to_response(json::parse(answers.chat_whole), {}, converted).response);
  return answers;
}

// A coroutine's parameters live in its frame (a lambda's captures would not).
asio::awaitable<void> send_stream(std::shared_ptr<const Answers> answers, bool chat,
                                  net::EventWriter writer) {
  for (const auto& frame : chat ? answers->chat_stream : answers->responses_stream) {
    if (!co_await writer.send(frame)) break;
  }
  co_await writer.close();
}

net::Handler supplier_handler(std::shared_ptr<const Answers> answers, bool chat) {
  return [answers, chat](net::RequestContext& ctx) -> asio::awaitable<net::Outcome> {
    auto body = co_await ctx.body(1 << 26);
    const bool stream = body && json::parse(*body).as_object().contains("stream") &&
                        json::parse(*body).at("stream") == true;
    if (!stream)
      co_return net::make_json_response(net::http::status::ok,
                                        chat ? answers->chat_whole : answers->responses_whole);
    auto [writer, events] = net::make_event_stream(co_await asio::this_coro::executor, 128);
    asio::co_spawn(co_await asio::this_coro::executor,
                   send_stream(answers, chat, std::move(writer)), asio::detached);
    co_return net::make_event_stream_response(std::move(events));
  };
}

struct Percentiles {
  double p50 = 0, p99 = 0;
};

Percentiles measure(const std::string& url, bool stream, int callers, int total, bool with_token) {
  std::vector<double> latencies(static_cast<std::size_t>(total));
  std::atomic<int> next{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  const std::string body = fmt::format(R"({{"model":"m","input":"hello","stream":{}}})", stream);
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&] {
      for (int i; (i = next.fetch_add(1)) < total;) {
        net::HttpClientRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/json"}};
        if (with_token)
          request.headers.emplace_back("Authorization",
                                       fmt::format("Bearer {}", kBenchTargetToken));
        request.body = body;
        const auto start = std::chrono::steady_clock::now();
        const auto response = net::perform_http_request(request);
        const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
        if (!response || response->status != 200) failures.fetch_add(1);
        latencies[static_cast<std::size_t>(i)] = elapsed.count();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  if (failures > 0) fmt::print(stderr, "{} failed requests to {}\n", failures.load(), url);
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies[static_cast<std::size_t>(q * (latencies.size() - 1))];
  };
  return {at(0.50), at(0.99)};
}

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::warn);
  const int per_level = argc > 1 ? std::atoi(argv[1]) : 1000;
  auto answers = std::make_shared<const Answers>(make_answers());

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  asio::thread_pool writers(1);

  auto suppliers = std::make_shared<net::Application>();
  suppliers->router().route(net::http::verb::post, "/v1/chat/completions",
                            supplier_handler(answers, true));
  suppliers->router().route(net::http::verb::post, "/v1/responses",
                            supplier_handler(answers, false));
  net::ServerOptions options;
  net::HttpServer supplier_server(io.get_executor(), suppliers, options);
  if (!supplier_server.listen({asio::ip::make_address("127.0.0.1"), 0})) return 1;
  supplier_server.start();
  const auto supplier_port = supplier_server.local_endpoints().front().port();

  auto zelm_app = make_zelm_target_app(supplier_port, writers.get_executor());
  net::HttpServer zelm_server(io.get_executor(), zelm_app, options);
  if (!zelm_server.listen({asio::ip::make_address("127.0.0.1"), 0})) return 1;
  zelm_server.start();
  const auto zelm_port = zelm_server.local_endpoints().front().port();

  std::vector<std::thread> runners;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
    runners.emplace_back([&] { io.run(); });

  const auto direct = fmt::format("http://127.0.0.1:{}/v1/responses", supplier_port);
  const auto via_zelm = fmt::format("http://127.0.0.1:{}/zazava/t1/v1/responses", zelm_port);
  fmt::print("{:<8} {:>8} {:>12} {:>12} {:>12} {:>12} {:>12} {:>12}\n", "answer", "callers",
             "direct p50", "direct p99", "zelm p50", "zelm p99", "added p50", "added p99");
  for (const bool stream : {false, true}) {
    for (const int callers : {1, 200}) {
      const int total = callers == 1 ? per_level / 4 : per_level;
      measure(direct, stream, callers, std::min(total, 50), false);  // warm-up
      const auto d = measure(direct, stream, callers, total, false);
      const auto z = measure(via_zelm, stream, callers, total, true);
      fmt::print(
          "{:<8} {:>8} {:>10.3f}ms {:>10.3f}ms {:>10.3f}ms {:>10.3f}ms {:>10.3f}ms {:>10.3f}ms\n",
          stream ? "stream" : "whole", callers, d.p50, d.p99, z.p50, z.p99, z.p50 - d.p50,
          z.p99 - d.p99);
    }
  }
  auto stop = [&](net::HttpServer& server) {
    asio::co_spawn(io, server.stop_handle().stop(false), asio::use_future).get();
  };
  stop(zelm_server);
  stop(supplier_server);
  work.reset();
  io.stop();
  for (auto& runner : runners)
    runner.join();
  writers.join();
  return 0;
}
