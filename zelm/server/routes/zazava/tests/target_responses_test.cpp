// The per-target Responses route end to end: a real HTTP server with the
// route, the fake chat-completions supplier behind it, direct HTTP calls and
// the real `codex exec` as the agent.

#include "zelm/server/routes/zazava/target_responses.h"

#include "common/net/application.h"
#include "common/net/http_client.h"
#include "common/net/http_server.h"
#include "common/net/tests/test_client.h"
#include "common/process/completed_run.h"
#include "tests/fakes/codex_fixture.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <thread>

namespace zelm::target_route {
namespace {

namespace asio = boost::asio;
namespace net = ::zazava::net;
namespace json = boost::json;
using ::zazava::testing::FakeResponsesServer;
using ::zazava::testing::TempDir;

constexpr std::string_view kToken = "target-token-1";

class TargetRoute : public ::testing::Test {
 protected:
  // `supplier_token`: what the supplier requires (empty: anything).
  void start(const json::value& script, std::uint64_t idle_timeout_secs = 0,
             std::chrono::milliseconds headers_timeout = kStreamHeadersTimeout,
             std::string supplier_token = "up-key") {
    supplier_ = std::make_unique<FakeResponsesServer>(script, std::move(supplier_token),
                                                      "fake_chat_supplier.py");
    state_ = new_zazava_route_state(std::nullopt, dir_.path() / "deepseek-reasoning-cache.json",
                                    dir_.path() / "request-logs.json");
    ZazavaTarget target;
    target.target_id = "t1";
    target.bearer_token = std::string(kToken);
    target.provider_type = "fakechat";
    target.base_url = "http://127.0.0.1:" + std::to_string(supplier_->port()) + "/v1/";
    target.api_key = "up-key";
    state_->targets.insert_or_assign("t1", target);

    TargetRouteServices services;
    services.state = state_;
    services.client = std::make_shared<net::PooledHttpClient>(upstream_client_options());
    services.blocking = writers_.get_executor();
    services.stream_idle_timeout_secs = [idle_timeout_secs] { return idle_timeout_secs; };
    services.stream_headers_timeout = headers_timeout;
    auto app = std::make_shared<net::Application>();
    app->router()
        .scope("/zazava")
        .scope("/{target_id}/v1")
        .route(net::http::verb::post, "/responses",
               make_target_responses_handler(std::move(services)));
    server_ = std::make_unique<net::HttpServer>(io_.get_executor(), app);
    ASSERT_TRUE(server_->listen({asio::ip::make_address("127.0.0.1"), 0}));
    server_->start();
    port_ = server_->local_endpoints().front().port();
    for (int i = 0; i < 2; ++i)
      threads_.emplace_back([this] { io_.run(); });
  }

  void TearDown() override {
    if (server_) {
      asio::co_spawn(io_, server_->stop_handle().stop(false), asio::use_future).get();
    }
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
      thread.join();
    writers_.join();
  }

  std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/zazava/t1/v1";
  }

  net::HttpClientResponse post(std::string body, std::string token = std::string(kToken),
                               std::string path = "/responses") {
    net::HttpClientRequest request;
    request.method = "POST";
    request.url = base_url() + path;
    request.headers = {{"Content-Type", "application/json"}};
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    request.body = std::move(body);
    request.total_timeout = std::chrono::seconds(30);
    auto response = net::perform_http_request(request);
    EXPECT_TRUE(response) << (response ? "" : response.error().message);
    return response ? *response : net::HttpClientResponse{};
  }

  // The event names of an SSE body, in order.
  static std::vector<std::string> event_names(const std::string& body) {
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = body.find("event: ", at)) != std::string::npos;) {
      const auto end = body.find('\n', at);
      names.push_back(body.substr(at + 7, end - at - 7));
      at = end;
    }
    return names;
  }

  // Waits until the newest request-log entry is complete.
  ZazavaRequestLog completed_log() {
    for (int i = 0; i < 200; ++i) {
      const auto entries = state_->request_logs.entries(1);
      if (!entries.empty() && entries[0].completed_at_ms) return entries[0];
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "the request log entry was not completed";
    return {};
  }

  // Waits until the supplier has ended `count` streamed answers; how each
  // ended, in order.
  std::vector<std::string> supplier_stream_ends(std::size_t count) {
    for (int i = 0; i < 1000 && supplier_->stream_ends().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> ends;
    for (const auto& end : supplier_->stream_ends())
      ends.emplace_back(end.at("end").as_string());
    return ends;
  }

  // Asks for an answer on a raw connection and goes away: after the head and
  // the first events when `read_first`, else as soon as the request is out.
  void send_and_hang_up(bool stream = true, bool read_first = true) {
    const auto entries_before = state_->request_logs.size();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const std::string body = fmt::format(R"({{"model":"m","input":"x","stream":{}}})", stream);
    const std::string head =
        "POST /zazava/t1/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        std::string(kToken) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    if (read_first) {
      char buffer[4096];
      EXPECT_GT(::read(fd, buffer, sizeof(buffer)), 0);  // the head and the first events
    } else {
      // The entry is open once the request is in hand.
      for (int i = 0; i < 200 && state_->request_logs.size() == entries_before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fd);
  }

  // No connection of the agent's is left open.
  void expect_no_open_connections() {
    for (int i = 0; i < 500 && server_->open_connections() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server_->open_connections(), 0u);
  }

  TempDir dir_{"zelm-target-route"};
  std::unique_ptr<FakeResponsesServer> supplier_;
  std::shared_ptr<ZazavaRouteState> state_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{
      io_.get_executor()};
  asio::thread_pool writers_{1};
  std::unique_ptr<net::HttpServer> server_;
  std::vector<std::thread> threads_;
  unsigned short port_ = 0;
};

TEST_F(TargetRoute, TokenAndRequestChecksComeFirst) {
  start(json::parse(R"({"steps":[]})"));
  auto unknown = [&] {
    net::HttpClientRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:" + std::to_string(port_) + "/zazava/nope/v1/responses";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{}";
    return *net::perform_http_request(request);
  }();
  EXPECT_EQ(unknown.status, 404u);
  EXPECT_EQ(json::parse(unknown.body).at("error").at("message"),
            "Not found: Zazava target not found: nope");

  const auto wrong = post(R"({"model":"m","input":"x"})", "other-token");
  EXPECT_EQ(wrong.status, 401u);
  EXPECT_EQ(
      json::serialize(json::parse(wrong.body)),
      R"({"error":{"message":"invalid Zazava target token","type":"authentication_error","param":null,"code":"authentication_error"}})");
  const auto blank_model = post(R"({"model":" ","input":"x"})");
  EXPECT_EQ(blank_model.status, 400u);
  EXPECT_EQ(json::parse(blank_model.body).at("error").at("code"), "invalid_request");
  // Refusals before the entry leave no request log.
  EXPECT_TRUE(state_->request_logs.entries().empty());
  // An adapter refusal completes an entry with its status.
  const auto tool = post(R"({"model":"m","input":"x","tools":[{"type":"web_search"}]})");
  EXPECT_EQ(tool.status, 400u);
  EXPECT_EQ(completed_log().status_code, 400);
}

// The body is read once, into the request record; what it refuses is told
// apart as before: text that is not JSON, or JSON that is no valid request.
// The target token is checked on the head: a caller without it is answered
// at once, however slowly its body comes, and one that waits to be told to
// send its body is never told.
TEST_F(TargetRoute, AWrongTokenIsRefusedBeforeTheBodyArrives) {
  start(json::parse(R"({"steps":[{"kind":"text","text":"ok"}],"repeat_last":true})"));
  const asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port_);
  const std::string body = R"({"model":"m","input":"x"})";
  const auto head = [&](std::string_view token, std::string_view extra) {
    return fmt::format(
        "POST /zazava/t1/v1/responses HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer {}\r\nContent-Length: {}\r\n{}\r\n",
        token, body.size() + 1000, extra);
  };

  net::testing::TestClient slow(endpoint);
  slow.set_read_timeout(std::chrono::seconds(10));
  slow.send_raw(head("other-token", "") + body.substr(0, 5));
  EXPECT_EQ(slow.read_response().result(), net::http::status::unauthorized);

  net::testing::TestClient waiting(endpoint);
  waiting.set_read_timeout(std::chrono::seconds(10));
  waiting.send_raw(head("other-token", "Expect: 100-continue\r\n"));
  EXPECT_EQ(waiting.read_response().result(), net::http::status::unauthorized);

  net::testing::TestClient allowed(endpoint);
  allowed.set_read_timeout(std::chrono::seconds(10));
  allowed.send_raw(head(kToken, "Expect: 100-continue\r\n"));
  EXPECT_EQ(allowed.read_response().result(), net::http::status::continue_);
  allowed.send_raw(body + std::string(1000, ' '));
  EXPECT_EQ(allowed.read_response().result(), net::http::status::ok);
}

TEST_F(TargetRoute, DeepRequestsAreReadAndRefusalsKeepTheirKind) {
  start(json::parse(R"({"steps":[{"kind":"text","text":"ok"}],"repeat_last":true})"));
  const auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
      text += "{\"a\":";
    return text + "1" + std::string(static_cast<std::size_t>(levels), '}');
  };
  struct Case {
    const char* name;
    std::string body;
    unsigned status;
    const char* text;  // start of a plain-text answer, or the error code of a JSON one
  };
  const Case cases[] = {
      {"metadata nested 100 deep", R"({"model":"m","input":"x","metadata":)" + nested(100) + "}",
       200, ""},
      {"metadata nested 200 deep", R"({"model":"m","input":"x","metadata":)" + nested(200) + "}",
       400, "Json deserialize error: "},
      {"cut short", R"({"model":"m","input":)", 400, "Json deserialize error: "},
      {"JSON without a model", R"({"input":"x"})", 400, "invalid_request_json"},
  };
  for (const auto& c : cases) {
    const auto answer = post(c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    if (c.status == 200) continue;
    if (std::string_view(c.text).starts_with("Json")) {
      EXPECT_TRUE(answer.body.starts_with(c.text)) << c.name << ": " << answer.body;
    } else {
      EXPECT_EQ(json::parse(answer.body).at("error").at("code"), c.text) << c.name;
    }
  }
}

TEST_F(TargetRoute, WholeAnswerIsMappedAndReasoningRemembered) {
  start(json::parse(R"({"steps":[
    {"kind":"tool_call","command":"ls","call_id":"call_a","reasoning":"look first"},
    {"kind":"text","text":"done"}]})"));
  const auto first = post(R"({"model":" fake-model ","input":"list files"})");
  ASSERT_EQ(first.status, 200u) << first.body;
  const auto response = json::parse(first.body);
  EXPECT_EQ(response.at("id"), "resp_chatcmpl-fake-1");
  EXPECT_EQ(response.at("output").at(0).at("type"), "reasoning");
  EXPECT_EQ(response.at("output").at(1).at("call_id"), "call_a");
  EXPECT_EQ(response.at("usage").at("total_tokens"), 18);
  const auto log = completed_log();
  EXPECT_EQ(log.status_code, 200);
  EXPECT_EQ(log.requested_model, "fake-model");
  EXPECT_TRUE(log.first_response_ms.has_value());

  // The supplier got the credential and a chat body.
  const auto sent = supplier_->requests().at(0);
  EXPECT_EQ(sent.at("authorization"), "Bearer up-key");
  EXPECT_EQ(sent.at("body").at("messages").at(0).at("content"), "list files");

  // The cache file is written off the request thread; wait for it.
  for (int i = 0; i < 500 && state_->reasoning_cache.size() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(state_->reasoning_cache.lookup("t1", {"call_a"}).at("call_a"), "look first");
}

// What the target's record decides about the upstream call: the wire API,
// the credential sent (or missing) and the endpoint URL.
TEST_F(TargetRoute, UpstreamCallFollowsTheTarget) {
  start(json::parse(R"({"steps":[{"kind":"text","text":"ok"}],"repeat_last":true})"), 0,
        kStreamHeadersTimeout, /*supplier_token=*/"");
  struct Case {
    const char* name;
    std::function<void(ZazavaTarget&)> change;
    unsigned status;
    std::string code;                          // of the error answer; empty for 200
    std::optional<std::string> authorization;  // sent upstream; none: no call
  };
  const std::vector<Case> cases = {
      {"wireApi with blanks", [](ZazavaTarget& t) { t.wire_api = " chat/completions "; }, 200, "",
       "Bearer up-key"},
      {"wireApi responses", [](ZazavaTarget& t) { t.wire_api = "responses"; }, 501,
       "not_implemented", std::nullopt},
      {"the upstream token wins over the key",
       [](ZazavaTarget& t) { t.upstream_bearer_token = " up-token "; }, 200, "", "Bearer up-token"},
      {"a blank upstream token hides the key",
       [](ZazavaTarget& t) { t.upstream_bearer_token = " "; }, 401, "authentication_error",
       std::nullopt},
      {"no credential needed, none sent",
       [](ZazavaTarget& t) {
         t.requires_dadeze_auth = false;
         t.api_key.reset();
       },
       200, "", ""},
      {"no credential needed, the key still sent",
       [](ZazavaTarget& t) { t.requires_dadeze_auth = false; }, 200, "", "Bearer up-key"},
      {"the URL already names the endpoint",
       [this](ZazavaTarget& t) {
         t.base_url = fmt::format("http://127.0.0.1:{}/v1/chat/completions/", supplier_->port());
       },
       200, "", "Bearer up-key"},
      {"an empty base URL", [](ZazavaTarget& t) { t.base_url = ""; }, 502, "network_error",
       std::nullopt},
  };
  const auto registered = *state_->targets.get("t1");
  for (const auto& c : cases) {
    auto target = registered;
    c.change(target);
    state_->targets.insert_or_assign("t1", target);
    const auto before = supplier_->requests().size();
    const auto answer = post(R"({"model":"m","input":"x"})");
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
    if (!c.code.empty()) {
      EXPECT_EQ(json::parse(answer.body).at("error").at("code"), json::value(c.code)) << c.name;
      // A failed call is logged with 502 whatever the answer's status.
      EXPECT_EQ(completed_log().status_code, 502) << c.name;
    }
    const auto requests = supplier_->requests();
    if (!c.authorization) {
      EXPECT_EQ(requests.size(), before) << c.name;
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1) << c.name;
    EXPECT_EQ(requests.back().at("path"), "/v1/chat/completions") << c.name;
    const auto& sent = requests.back().at("authorization");
    EXPECT_EQ(sent.is_null() ? std::string() : std::string(sent.as_string()), *c.authorization)
        << c.name;
  }
}

TEST_F(TargetRoute, UpstreamFailuresAreMapped) {
  start(json::parse(R"({"steps":[
    {"kind":"http_error","status":429,"message":"slow down, key sk-1 Bearer abc123"},
    {"kind":"http_error","status":502,"html":"<html>bad gateway</html>"},
    {"kind":"http_error","status":500,"bytes":"bad \u00ff byte"},
    {"kind":"not_json","body":"<html>hi</html>"}]})"));
  const auto limited = post(R"({"model":"m","input":"x"})");
  EXPECT_EQ(limited.status, 429u);
  EXPECT_EQ(json::parse(limited.body).at("error").at("message"),
            "Rate limit exceeded: slow down, key sk-1 Bearer [redacted]");
  EXPECT_EQ(completed_log().status_code, 429);

  const auto html = post(R"({"model":"m","input":"x"})");
  EXPECT_EQ(html.status, 503u);
  EXPECT_EQ(json::parse(html.body).at("error").at("message"),
            "Service unavailable: fakechat upstream error: <html>bad gateway</html>");
  // A body that is not UTF-8 is read as text with U+FFFD in place of bad bytes.
  const auto not_utf8 = post(R"({"model":"m","input":"x"})");
  EXPECT_EQ(json::parse(not_utf8.body).at("error").at("message"),
            "Service unavailable: fakechat upstream error: bad \xEF\xBF\xBD byte");

  const auto not_json = post(R"({"model":"m","input":"x"})");
  EXPECT_EQ(not_json.status, 400u);
  EXPECT_EQ(json::parse(not_json.body).at("error").at("code"), "invalid_request");
  const auto log = completed_log();
  EXPECT_EQ(log.status_code, 502);
  EXPECT_TRUE(log.error->starts_with("failed to parse upstream chat completion response: "));

  // The request log on disk is the user's alone.
  for (int i = 0; i < 500 && !std::filesystem::exists(dir_.path() / "request-logs.json"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto perms = std::filesystem::status(dir_.path() / "request-logs.json").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(TargetRoute, StreamFaultsEndWithTheirEvents) {
  auto script = json::parse(R"({"steps":[
    {"kind":"deltas","deltas":["a","b"],"raw_before":["data: {not json\n\n","event: x\n: comment\n\n"]},
    {"kind":"stall","deltas":["partial"]},
    {"kind":"error_chunk","message":"upstream exploded"},
    {"kind":"text","text":"late","headers_delay_ms":2500}]})");
  // An event too large to hold is dropped; the answer goes on.
  script.at("steps")
      .at(0)
      .at("raw_before")
      .as_array()
      .emplace_back("data: {\"x\":\"" + std::string(1100 * 1000, 'x') + "\"}\n\n");
  start(script, /*idle_timeout_secs=*/1, std::chrono::milliseconds(1000));
  const auto malformed = post(R"({"model":"m","input":"x","stream":true})");
  EXPECT_EQ(malformed.status, 200u);
  EXPECT_EQ(event_names(malformed.body).back(), "response.done");
  EXPECT_NE(malformed.body.find(R"("text":"ab")"), std::string::npos);
  EXPECT_TRUE(malformed.body.ends_with("data: [DONE]\n\n"));
  EXPECT_EQ(completed_log().status_code, 200);

  const auto stalled = post(R"({"model":"m","input":"x","stream":true})");
  EXPECT_EQ(event_names(stalled.body).back(), "response.failed");
  EXPECT_NE(stalled.body.find("upstream stream idle timeout after 1s; headers: "),
            std::string::npos);
  EXPECT_EQ(completed_log().status_code, 502);
  // zelm gave the stalled call up: the supplier sees its connection closed.
  EXPECT_EQ(supplier_stream_ends(2), (std::vector<std::string>{"done", "client_closed"}));

  const auto error_chunk = post(R"({"model":"m","input":"x","stream":true})");
  EXPECT_EQ(event_names(error_chunk.body).back(), "response.failed");
  EXPECT_NE(error_chunk.body.find("upstream exploded"), std::string::npos);

  const auto late = post(R"({"model":"m","input":"x","stream":true})");
  EXPECT_EQ(late.status, 408u);
  EXPECT_EQ(json::parse(late.body).at("error").at("message"),
            "Timeout error: fakechat upstream stream did not receive response headers after 1s");
  EXPECT_EQ(completed_log().status_code, 502);
}

// A streamed answer ends for the agent at the finish reason; the supplier's
// last chunks are still read, so its connection serves the next call.
TEST_F(TargetRoute, StreamedCallsReuseTheUpstreamConnection) {
  start(json::parse(
      R"({"steps":[{"kind":"deltas","deltas":["a"],"delay_ms":100},{"kind":"deltas","deltas":["b"]}]})"));
  const std::string body = R"({"model":"m","input":"x","stream":true})";
  EXPECT_EQ(event_names(post(body).body).back(), "response.done");
  EXPECT_EQ(supplier_stream_ends(1), std::vector<std::string>{"done"});
  // Room for zelm to read the body's end after the supplier wrote it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(event_names(post(body).body).back(), "response.done");
  const auto requests = supplier_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].at("peer_port"), requests[1].at("peer_port"));
}

TEST_F(TargetRoute, ClientGoingAwayMidStreamEndsTheTask) {
  start(json::parse(
      R"({"steps":[{"kind":"deltas","deltas":["1","2","3","4","5","6","7","8","9","10"],"delay_ms":150}]})"));
  send_and_hang_up();
  const auto log = completed_log();
  EXPECT_EQ(log.status_code, 499);
  EXPECT_EQ(log.error, "client disconnected while streaming");
  expect_no_open_connections();
  // The upstream call was given up too.
  EXPECT_EQ(supplier_stream_ends(1), std::vector<std::string>{"client_closed"});
}

// An agent that leaves while the supplier is silent (before the answer's
// head, or in the middle of a stream) is noticed at once: the upstream call
// is given up, so the supplier sees its connection close, and the log says
// the client closed. No idle time-out is set: nothing else would end it.
TEST_F(TargetRoute, ClientLeavingWhileTheSupplierIsSilentCancelsTheUpstreamCall) {
  const struct {
    std::string step;
    bool stream;
    bool read_first;  // the agent reads the head and the first events first
    std::string error;
  } cases[] = {
      {R"({"kind":"stall","deltas":["partial"]})", true, true,
       "client disconnected while streaming"},
      {R"({"kind":"silent"})", true, false, "client disconnected before response"},
      {R"({"kind":"silent"})", false, false, "client disconnected before response"},
  };
  std::string steps;
  for (const auto& c : cases)
    steps += (steps.empty() ? "" : ",") + c.step;
  start(json::parse(R"({"steps":[)" + steps + "]}"));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].step);
    const auto before = state_->request_logs.size();
    send_and_hang_up(cases[i].stream, cases[i].read_first);
    const auto left_at = std::chrono::steady_clock::now();
    EXPECT_EQ(supplier_stream_ends(i + 1).size(), i + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - left_at, std::chrono::seconds(3));
    EXPECT_EQ(state_->request_logs.size(), before + 1);
    const auto log = completed_log();
    EXPECT_EQ(log.status_code, kClientClosedStatus);
    EXPECT_EQ(log.error, cases[i].error);
    expect_no_open_connections();
  }
  EXPECT_EQ(supplier_stream_ends(3), std::vector<std::string>(3, "client_closed"));
}

// --- the real agent ----------------------------------------------------------

class TargetRouteWithCodex : public TargetRoute {
 protected:
  // Runs `codex exec` with a provider whose base URL is the target's scope.
  ::zazava::process::CompletedRun codex_exec(const std::string& prompt) {
    const auto codex = ::zazava::testing::find_codex_program();
    if (!codex) return {};
    std::filesystem::create_directories(codex_home_.path());
    std::ofstream(codex_home_.path() / "config.toml")
        << "model = \"fake-model\"\nmodel_provider = \"zelm\"\n"
        // Built-in tools cannot reach a chat-completions supplier.
        << "web_search = \"disabled\"\n"
        << "[model_providers.zelm]\nname = \"zelm\"\nbase_url = \"" << base_url() << "\"\n"
        << "wire_api = \"responses\"\nenv_key = \"ZELM_TARGET_TOKEN\"\n";
    ::zazava::process::SpawnOptions options;
    options.program = *codex;
    options.args = {"exec", "--skip-git-repo-check", "--dangerously-bypass-approvals-and-sandbox",
                    "-C",   work_.path().string(),   prompt};
    auto env = ::zazava::process::current_environment();
    env["CODEX_HOME"] = codex_home_.path().string();
    env["HOME"] = home_.path().string();
    env["ZELM_TARGET_TOKEN"] = std::string(kToken);
    options.env = std::move(env);
    options.stdout_ = ::zazava::process::Stdio::pipe();
    options.stderr_ = ::zazava::process::Stdio::pipe();
    asio::io_context io;
    auto run =
        asio::co_spawn(io,
                       ::zazava::process::run_to_completion(
                           std::move(options), {std::chrono::milliseconds(120'000), 1 << 20}),
                       asio::use_future);
    io.run();
    auto result = run.get();
    EXPECT_TRUE(result) << (result ? "" : result.error());
    if (result && !result->status.success()) {
      ADD_FAILURE() << "codex exec: " << result->status.describe() << "\n"
                    << result->out << result->err;
    }
    return result ? *result : ::zazava::process::CompletedRun{};
  }

  TempDir codex_home_{"codex-home"};
  TempDir home_{"codex-user-home"};
  TempDir work_{"codex-work"};
};

TEST_F(TargetRouteWithCodex, AgentCompletesPlainStreamedAndToolTurns) {
  if (!::zazava::testing::find_codex_program()) GTEST_SKIP() << "codex is not installed";
  start(json::parse(R"J({"steps":[
    {"kind":"text","text":"PLAIN-ANSWER-42"},
    {"kind":"deltas","deltas":["STREAMED","-","ANSWER"],"delay_ms":20},
    {"kind":"tool_call","command":"echo tool-output-$((6*7))","call_id":"call_shell_1","split":4},
    {"kind":"text","text":"TOOL-TURN-DONE"}]})J"));

  const auto plain = codex_exec("say the plain answer");
  EXPECT_NE(plain.out.find("PLAIN-ANSWER-42"), std::string::npos) << plain.out << plain.err;
  const auto streamed = codex_exec("say the streamed answer");
  EXPECT_NE(streamed.out.find("STREAMED-ANSWER"), std::string::npos)
      << streamed.out << streamed.err;
  const auto tool = codex_exec("run the command");
  EXPECT_NE(tool.out.find("TOOL-TURN-DONE"), std::string::npos) << tool.out << tool.err;

  // The transcript the supplier received. Every call is a streamed chat
  // body: the agent's instructions as system messages, its prompt last, its
  // tools as chat function tools.
  const auto requests = supplier_->requests();
  ASSERT_EQ(requests.size(), 4u);
  const auto& first = requests[0].at("body");
  EXPECT_EQ(first.at("stream"), true);
  EXPECT_EQ(first.at("stream_options").at("include_usage"), true);
  EXPECT_EQ(first.at("messages").at(0).at("role"), "system");
  const auto& first_messages = first.at("messages").as_array();
  EXPECT_EQ(first_messages.back().at("role"), "user");
  EXPECT_EQ(first_messages.back().at("content"), "say the plain answer");
  bool offered_shell = false;
  for (const auto& tool : first.at("tools").as_array()) {
    EXPECT_EQ(tool.at("type"), "function");
    if (tool.at("function").at("name") == "exec_command") {
      offered_shell = tool.at("function").at("parameters").is_object();
    }
  }
  EXPECT_TRUE(offered_shell) << json::serialize(first.at("tools"));

  // The tool call and its output come back on the last call, as an
  // assistant tool-call message (the arguments the supplier streamed in
  // pieces, whole again) followed by the tool message with the command's
  // output.
  const auto& last = requests[3].at("body");
  const auto& messages = last.at("messages").as_array();
  std::size_t call_at = messages.size(), output_at = messages.size();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& message = messages[i];
    if (message.at("role") == "assistant" && message.as_object().contains("tool_calls")) {
      const auto& call = message.at("tool_calls").at(0);
      EXPECT_EQ(call.at("id"), "call_shell_1");
      EXPECT_EQ(call.at("function").at("name"), "exec_command");
      EXPECT_EQ(json::parse(call.at("function").at("arguments").as_string()),
                json::parse(R"J({"cmd":"echo tool-output-$((6*7))"})J"));
      call_at = i;
    }
    if (message.at("role") == "tool") {
      EXPECT_EQ(message.at("tool_call_id"), "call_shell_1");
      EXPECT_NE(std::string(message.at("content").as_string()).find("tool-output-42"),
                std::string::npos)
          << message;
      output_at = i;
    }
  }
  EXPECT_LT(call_at, output_at) << json::serialize(last);
  EXPECT_LT(output_at, messages.size()) << json::serialize(last);
  EXPECT_EQ(completed_log().status_code, 200);
}

}  // namespace
}  // namespace zelm::target_route
