// Latency that zelm's per-target Responses route adds, measured the way
// production runs it: the zelm program itself (every request layer, the
// request log written as always), keep-alive connections, an open-loop load
// at fixed rates (latency from each request's scheduled send time), and a
// fake upstream in C++ that answers far faster than zelm can forward.
//
// At each rate the direct reference (client -> fake upstream, the same
// answer already in Responses form) is measured before and after zelm in
// the same run; when the two references disagree the row is marked too
// noisy. The load generator, the fake upstream and zelm run on separate
// CPUs, and the upstream's and zelm's CPUs are kept awake by lowest-priority
// spinners (the machines halt idle CPUs, and waking one costs milliseconds
// at p99).
//
// Rates: 1k and 10k requests/s, then doubling from 20k while zelm holds the
// rate (every request answered 200 and p99 under 10 ms). Whole answers and
// streams; for streams the first byte is reported too.
//
//   build-release/bench/zelm_target_latency [--seconds 2] [--connections 100]
//       [--load-cpu 1] [--upstream-cpu 2] [--zelm-cpus 3-6] [--no-spin]

#include "bench/load/cpu_pinning.h"
#include "bench/load/fast_upstream.h"
#include "bench/load/open_loop_load.h"
#include "common/net/http_client.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/stream_translator.h"
#include "zelm/server/routes/zazava/target_responses.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace json = boost::json;
namespace net = zazava::net;
namespace bench = zazava::bench;
using namespace zelm::target_route;

namespace {

constexpr int kTextPieces = 20;
constexpr std::string_view kTargetToken = "bench-target-token";
constexpr std::string_view kAdminToken = "bench-admin-token";
// A rate counts as held when every request was answered 200 and p99 stayed
// under this: beyond it the open-loop queue is growing.
constexpr double kHeldP99Ms = 10.0;
// The two direct references disagree when their p99 differ by more than
// this share of the larger one and by more than kNoiseFloorMs.
constexpr double kNoiseShare = 0.25;
constexpr double kNoiseFloorMs = 0.05;

std::string chat_chunk(std::string_view delta, std::string_view finish = "null") {
  return fmt::format(
      "data: "
      "{{\"id\":\"chatcmpl-b\",\"object\":\"chat.completion.chunk\",\"created\":1,\"model\":\"m\","
      "\"choices\":[{{\"index\":0,\"delta\":{},\"finish_reason\":{}}}]}}\n\n",
      delta, finish);
}

// The chat supplier's answers for zelm to translate, and the Responses
// answers of the direct reference (the same answer, translated once here).
bench::PreparedAnswers make_answers() {
  std::vector<std::string> chat_stream;
  chat_stream.push_back(chat_chunk(R"({"role":"assistant","content":""})"));
  std::string text;
  for (int i = 0; i < kTextPieces; ++i) {
    chat_stream.push_back(chat_chunk(R"({"content":"word "})"));
    text += "word ";
  }
  chat_stream.push_back(chat_chunk("{}", "\"stop\""));
  chat_stream.push_back("data: [DONE]\n\n");
  const std::string chat_whole = fmt::format(
      R"({{"id":"chatcmpl-b","object":"chat.completion","created":1,"model":"m","choices":[{{"index":0,"message":{{"role":"assistant","content":"{}"}},"finish_reason":"stop"}}],"usage":{{"prompt_tokens":5,"completion_tokens":20,"total_tokens":25}}}})",
      text);
  ResponsesStreamTranslator translator("resp_b", "m", {}, {});
  translator.start();
  for (const auto& chunk : chat_stream)
    translator.handle_event_text(std::string_view(chunk).substr(6, chunk.size() - 8));
  std::string responses_stream;
  for (const auto& frame : translator.take_frames())
    responses_stream += frame;
  responses_stream += kDoneMarker;
  ConvertedChatRequest converted;
  const std::string responses_whole =
      sorted_json(chat_completion_to_response(json::parse(chat_whole), {}, converted).response);
  std::string chat_stream_text;
  for (const auto& chunk : chat_stream)
    chat_stream_text += chunk;

  bench::PreparedAnswers answers;
  answers.whole["/v1/chat/completions"] =
      bench::FastUpstream::http_answer("application/json", chat_whole);
  answers.stream["/v1/chat/completions"] =
      bench::FastUpstream::http_answer("text/event-stream", chat_stream_text);
  answers.whole["/v1/responses"] =
      bench::FastUpstream::http_answer("application/json", responses_whole);
  answers.stream["/v1/responses"] =
      bench::FastUpstream::http_answer("text/event-stream", responses_stream);
  return answers;
}

std::string post_request(std::uint16_t port, std::string_view path, bool stream,
                         std::optional<std::string_view> token) {
  const std::string body = fmt::format(R"({{"model":"m","input":"hello","stream":{}}})", stream);
  return fmt::format(
      "POST {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n{}"
      "Content-Length: {}\r\n\r\n{}",
      path, port, token ? fmt::format("Authorization: Bearer {}\r\n", *token) : "", body.size(),
      body);
}

std::uint16_t free_port() {
  bench::PreparedAnswers none;
  // A listener bound to port 0 names a free port; it closes right away.
  return bench::FastUpstream(std::move(none), -1).port();
}

// The zelm program, started as the desktop starts it (environment only,
// output to a file), pinned to its CPUs before exec.
class ZelmProcess {
 public:
  explicit ZelmProcess(const std::vector<int>& cpus) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelm-latency-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    port_ = free_port();
    const std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", folder_.string()},
        {"ZAZAVA_ADMIN_TOKEN", std::string(kAdminToken)},
        {"ZAZAVA_ZELM_STATE_DIR", folder_.string()},
        {"ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS", "127.0.0.1"},
        {"VARROW_HOST", "127.0.0.1"},
        {"VARROW_PORT", std::to_string(port_)},
        {"VARROW_DATABASE_ENABLED", "false"},
        {"VARROW_REDIS_ENABLED", "false"},
        {"VARROW_ENABLE_JWT", "false"},
        {"VARROW_ENABLE_API_KEY", "false"},
        {"VARROW_RATE_LIMIT_ENABLED", "false"}};
    std::vector<std::string> env_text;
    for (const auto& [key, value] : env)
      env_text.push_back(key + "=" + value);
    const std::string log = log_path().string();
    std::string program = ZAZAVA_ZELM_BINARY;
    char* argv[] = {program.data(), nullptr};
    std::vector<char*> envp;
    for (auto& item : env_text)
      envp.push_back(item.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (!cpus.empty()) (void)bench::pin_current_thread(cpus);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ~ZelmProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    std::filesystem::remove_all(folder_);
  }

  std::uint16_t port() const { return port_; }
  std::filesystem::path log_path() const { return folder_ / "zelm.log"; }
  std::filesystem::path request_log_path() const { return folder_ / "request-logs.json"; }

  net::HttpClientResponse call(std::string method, std::string path, std::string_view token,
                               std::optional<std::string> body = std::nullopt) const {
    net::HttpClientRequest request;
    request.method = std::move(method);
    request.url = fmt::format("http://127.0.0.1:{}{}", port_, path);
    request.headers.emplace_back("Authorization", fmt::format("Bearer {}", token));
    if (body) request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    auto answer = net::perform_http_request(request);
    return answer ? std::move(*answer) : net::HttpClientResponse{};
  }

  bool wait_until_healthy() const {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (call("GET", "/health", "").status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::filesystem::path folder_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
};

struct Options {
  double seconds = 2;
  int connections = 100;
  int load_cpu = 1;
  int upstream_cpu = 2;
  std::vector<int> zelm_cpus = {3, 4, 5, 6};
  bool spin = true;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--no-spin") {
      options.spin = false;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (flag == "--connections") {
      options.connections = std::atoi(value.c_str());
    } else if (flag == "--load-cpu") {
      options.load_cpu = std::atoi(value.c_str());
    } else if (flag == "--upstream-cpu") {
      options.upstream_cpu = std::atoi(value.c_str());
    } else if (flag == "--zelm-cpus") {
      options.zelm_cpus = bench::parse_cpu_list(value);
      if (options.zelm_cpus.empty()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (options.seconds <= 0 || options.connections <= 0) return std::nullopt;
  return options;
}

struct Row {
  bench::LoadResult before, zelm, after;
};

bool disagree(double a, double b) {
  return std::abs(a - b) > std::max(kNoiseFloorMs, kNoiseShare * std::max(a, b));
}

bool held(const bench::LoadResult& result) {
  return result.failed == 0 && result.unanswered == 0 && result.percentile(0.99) < kHeldP99Ms;
}

void print_header(bool stream) {
  fmt::print("\n{} answers (ms from scheduled send; added = zelm - mean of the two directs)\n",
             stream ? "streamed" : "whole");
  fmt::print("{:>8} {:>9} {:>9} {:>9} {:>9} {:>9} {:>9} {:>9} {:>9} {:>8} {:>9}{}  {}\n", "rate/s",
             "dir1 p50", "dir1 p99", "zelm p50", "zelm p99", "dir2 p50", "dir2 p99", "add p50",
             "add p99", "p99 x", "zelm/s", stream ? "  fb-add p99" : "", "verdict");
}

void print_row(double rate, const Row& row, bool stream) {
  const auto mean = [](double a, double b) { return (a + b) / 2; };
  const double direct_p50 = mean(row.before.percentile(0.5), row.after.percentile(0.5));
  const double direct_p99 = mean(row.before.percentile(0.99), row.after.percentile(0.99));
  std::string verdict = held(row.zelm) ? "held" : "NOT held";
  if (row.zelm.failed + row.zelm.unanswered > 0)
    verdict += fmt::format(" ({} failed, {} unanswered)", row.zelm.failed, row.zelm.unanswered);
  if (!held(row.before) || !held(row.after))
    verdict += "; direct reference not held";
  else if (disagree(row.before.percentile(0.99), row.after.percentile(0.99)))
    verdict += "; TOO NOISY (directs disagree)";
  std::string first_byte;
  if (stream) {
    const double direct_fb =
        mean(row.before.first_byte_percentile(0.99), row.after.first_byte_percentile(0.99));
    first_byte = fmt::format(" {:>12.3f}", row.zelm.first_byte_percentile(0.99) - direct_fb);
  }
  fmt::print(
      "{:>8.0f} {:>9.3f} {:>9.3f} {:>9.3f} {:>9.3f} {:>9.3f} {:>9.3f} {:>9.3f} {:>9.3f} {:>8.2f} "
      "{:>9.0f}{}  {}\n",
      rate, row.before.percentile(0.5), row.before.percentile(0.99), row.zelm.percentile(0.5),
      row.zelm.percentile(0.99), row.after.percentile(0.5), row.after.percentile(0.99),
      row.zelm.percentile(0.5) - direct_p50, row.zelm.percentile(0.99) - direct_p99,
      direct_p99 > 0 ? row.zelm.percentile(0.99) / direct_p99 : 0, row.zelm.answered_per_s(),
      first_byte, verdict);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    fmt::print(stderr,
               "usage: zelm_target_latency [--seconds S] [--connections N] [--load-cpu N] "
               "[--upstream-cpu N] [--zelm-cpus LIST] [--no-spin]\n");
    return 2;
  }
  bench::FastUpstream upstream(make_answers(), options->upstream_cpu);
  ZelmProcess zelm(options->zelm_cpus);
  if (!zelm.wait_until_healthy()) {
    fmt::print(stderr, "zelm did not start; its log is {}\n", zelm.log_path().string());
    return 1;
  }
  const std::string target = json::serialize(
      json::object{{"targetId", "t1"},
                   {"bearerToken", kTargetToken},
                   {"providerType", "deepseek"},
                   {"baseUrl", fmt::format("http://127.0.0.1:{}/v1", upstream.port())},
                   {"apiKey", "sk-upstream"},
                   {"models", json::array{"m"}}});
  if (const auto added = zelm.call("POST", "/zazava/admin/targets", kAdminToken, target);
      added.status != 200) {
    fmt::print(stderr, "registering the target failed ({}): {}\n", added.status, added.body);
    return 1;
  }
  if (auto pinned = bench::pin_current_thread({options->load_cpu}); !pinned) {
    fmt::print(stderr, "{}\n", pinned.error());
    return 1;
  }
  std::vector<int> awake = options->zelm_cpus;
  awake.push_back(options->upstream_cpu);
  std::optional<bench::CpuSpinners> spinners;
  if (options->spin) spinners.emplace(awake);

  fmt::print(
      "load on CPU {}, fake upstream on CPU {}, zelm on CPUs {}; {} keep-alive "
      "connections, {} s per measurement; measured CPUs {}\n",
      options->load_cpu, options->upstream_cpu, fmt::join(options->zelm_cpus, ","),
      options->connections, options->seconds, options->spin ? "kept awake" : "left idle");

  const auto level = [&](std::uint16_t port, std::string request, double rate, double seconds) {
    bench::LoadLevel load;
    load.port = port;
    load.request = std::move(request);
    load.rate_per_s = rate;
    load.duration = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    load.connections = options->connections;
    return load;
  };
  for (const bool stream : {false, true}) {
    const auto direct = post_request(upstream.port(), "/v1/responses", stream, std::nullopt);
    const auto via_zelm =
        post_request(zelm.port(), "/zazava/t1/v1/responses", stream, kTargetToken);
    // Warm-up: connections, zelm's upstream pool, caches.
    for (const auto& [port, request] :
         {std::pair{upstream.port(), direct}, {zelm.port(), via_zelm}}) {
      if (auto warm = bench::run_open_loop(level(port, request, 2000, 0.5)); !warm) {
        fmt::print(stderr, "{}\n", warm.error());
        return 1;
      } else if (warm->failed > 0 || warm->unanswered > 0) {
        fmt::print(stderr, "warm-up requests failed on port {}; zelm's log is {}\n", port,
                   zelm.log_path().string());
        return 1;
      }
    }
    print_header(stream);
    std::vector<double> rates = {1000, 10000};
    double highest_held = 0;
    for (std::size_t i = 0; i < rates.size(); ++i) {
      const double rate = rates[i];
      Row row;
      for (auto* slot : {&row.before, &row.zelm, &row.after}) {
        const bool through_zelm = slot == &row.zelm;
        auto result =
            bench::run_open_loop(level(through_zelm ? zelm.port() : upstream.port(),
                                       through_zelm ? via_zelm : direct, rate, options->seconds));
        if (!result) {
          fmt::print(stderr, "{}\n", result.error());
          return 1;
        }
        *slot = std::move(*result);
      }
      print_row(rate, row, stream);
      // 1k and 10k are always measured; beyond them the rate doubles while
      // zelm holds it.
      if (!held(row.zelm)) continue;
      highest_held = rate;
      if (i + 1 == rates.size() && rate >= 10000 && rate < 320000)
        rates.push_back(rate == 10000 ? 20000 : rate * 2);
    }
    fmt::print("highest rate held through zelm: {:.0f}/s\n", highest_held);
  }
  std::error_code ignored;
  fmt::print("\nrequest log at the end: {} bytes\n",
             std::filesystem::file_size(zelm.request_log_path(), ignored));
  return 0;
}
