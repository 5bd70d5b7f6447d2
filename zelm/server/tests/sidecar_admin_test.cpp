// The zelm program as the desktop runs it: started with its environment only
// (a fresh administrative token, the parent's pid, a state folder), it
// registers, lists, validates and deletes targets under /zazava/admin for a
// caller with the token, refuses callers without it, serves a target's model
// list from the (fake) supplier, and stops on an administrative request after
// the requests in flight are answered.

#include "common/net/http_client.h"
#include "tests/fakes/codex_fixture.h"
#include "zelm/server/tests/zelm_process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>
#include <thread>

namespace zelm::server {
namespace {

using namespace std::chrono_literals;
using namespace testing;
namespace json = boost::json;
namespace net = zazava::net;

std::string fresh_token() {
  std::random_device random;
  return fmt::format("{:08x}{:08x}-{:08x}", random(), random(), random());
}

class SidecarAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = free_port();
    env_ =
        sidecar_environment(admin_token_, port_, std::to_string(::getpid()), dir_.path().string());
    // The fake supplier listens on loopback.
    env_["ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS"] = "127.0.0.1";
  }
  void TearDown() override {
    if (zelm_ > 0 && !exited_) {
      ::kill(zelm_, SIGKILL);
      ::waitpid(zelm_, nullptr, 0);
    }
  }

  void start() {
    zelm_ = spawn({zelm_program()}, env_, log_path());
    ASSERT_NE(wait_for_health(port_, 10s).find("200 OK"), std::string::npos) << log();
  }

  net::HttpClientResponse send(std::string method, std::string path, std::string token,
                               std::optional<std::string> body = std::nullopt) {
    net::HttpClientRequest request;
    request.method = std::move(method);
    request.url = "http://127.0.0.1:" + std::to_string(port_) + path;
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    if (body) request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    request.follow_redirects = false;
    auto answer = net::perform_http_request(request);
    EXPECT_TRUE(answer) << path << ": " << (answer ? "" : answer.error().message);
    return answer ? std::move(*answer) : net::HttpClientResponse{};
  }

  std::string target_body(int supplier_port) const {
    return json::serialize(
        json::object{{"targetId", "deepseek-main"},
                     {"bearerToken", target_token_},
                     {"providerType", "deepseek"},
                     {"baseUrl", "http://127.0.0.1:" + std::to_string(supplier_port) + "/v1"},
                     {"apiKey", "sk-upstream"},
                     {"models", json::array{"registered-model"}}});
  }

  std::string log_path() const { return (dir_.path() / "zelm.log").string(); }
  std::string log() const { return read_file_text(log_path()); }

  zazava::testing::TempDir dir_{"zelm-sidecar-admin"};
  const std::string admin_token_ = fresh_token();
  const std::string target_token_ = fresh_token();
  unsigned short port_ = 0;
  std::map<std::string, std::string> env_;
  pid_t zelm_ = -1;
  bool exited_ = false;
};

TEST_F(SidecarAdminTest, ManagesTargetsForTheDesktopOnlyAndStopsAfterDrainingOnRequest) {
  zazava::testing::FakeResponsesServer supplier(
      json::parse(R"({"routes": {"/v1/models": {"delay_ms": 1500, "json":
                     {"object": "list", "data": [{"id": "deepseek-chat", "context_length": 65536}]}}}})"),
      "sk-upstream", "fake_models_supplier.py");
  start();

  // Without the token nothing is answered but the refusal.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"GET", "/zazava/admin/health"},
           {"POST", "/zazava/admin/targets"},
           {"POST", "/zazava/admin/targets/validate"},
           {"DELETE", "/zazava/admin/targets/deepseek-main"},
           {"POST", "/zazava/admin/shutdown"}}) {
    EXPECT_EQ(send(method, path, "", target_body(supplier.port())).status, 401u) << path;
    EXPECT_EQ(send(method, path, target_token_, target_body(supplier.port())).status, 401u) << path;
  }

  auto answer = send("POST", "/zazava/admin/targets", admin_token_, target_body(supplier.port()));
  ASSERT_EQ(answer.status, 200u) << answer.body << log();
  EXPECT_EQ(answer.body.find("sk-upstream"), std::string::npos);
  EXPECT_EQ(answer.body.find(target_token_), std::string::npos);
  EXPECT_EQ(send("GET", "/zazava/admin/health", admin_token_).body,
            R"({"status":"ok","targets":1,"admin_token_configured":true})");

  answer = send("POST", "/zazava/admin/targets/validate", admin_token_,
                R"({"target":)" + target_body(supplier.port()) +
                    R"(,"request":{"model":"deepseek-chat","input":"hi"}})");
  EXPECT_EQ(answer.body, R"({"messages":1,"model":"deepseek-chat","status":"ok","stream":false,)"
                         R"("targetId":"deepseek-main","tools":0})");

  // The model list comes from the supplier; asked while a shutdown is
  // requested, it is still answered before the sidecar ends.
  auto listing = std::async(std::launch::async, [&] {
    return send("GET", "/zazava/deepseek-main/v1/models", target_token_);
  });
  std::this_thread::sleep_for(300ms);

  answer = send("DELETE", "/zazava/admin/targets/nobody", admin_token_);
  EXPECT_EQ(answer.body, R"({"targetId":"nobody","deleted":false})");

  answer = send("POST", "/zazava/admin/shutdown", admin_token_);
  EXPECT_EQ(answer.status, 202u);
  EXPECT_EQ(answer.body, R"({"status":"stopping"})");
  const auto asked_at = std::chrono::steady_clock::now();

  const auto models = listing.get();
  EXPECT_EQ(models.status, 200u);
  const auto list = json::parse(models.body);
  EXPECT_EQ(list.at("data").at(0).at("id").as_string(), "deepseek-chat");
  EXPECT_EQ(list.at("data").at(0).at("contextWindow").to_number<std::uint64_t>(), 65536u);

  const auto status = wait_exit(zelm_, 30s);
  exited_ = status.has_value();
  ASSERT_TRUE(status) << log();
  EXPECT_EQ(*status, 0);
  // The request in flight takes 1.5 s; the stop waits for it, inside the
  // 3 s that zelm allows a plain call when it stops.
  EXPECT_LT(std::chrono::steady_clock::now() - asked_at, 15s);
  const auto text = log();
  EXPECT_NE(text.find("Zazava admin shutdown requested; stopping Zelm sidecar"), std::string::npos);
  EXPECT_EQ(text.find(admin_token_), std::string::npos);
  EXPECT_EQ(text.find(target_token_), std::string::npos);
}

TEST_F(SidecarAdminTest, DeletedTargetsAreGoneForTheAgent) {
  zazava::testing::FakeResponsesServer supplier(json::parse(R"({"routes": {}})"), "sk-upstream",
                                                "fake_models_supplier.py");
  start();
  ASSERT_EQ(
      send("POST", "/zazava/admin/targets", admin_token_, target_body(supplier.port())).status,
      200u);
  // The supplier lists nothing: the registered models are answered.
  auto answer = send("GET", "/zazava/deepseek-main/v1/models", target_token_);
  EXPECT_EQ(json::parse(answer.body).at("data").at(0).at("id").as_string(), "registered-model");
  answer = send("DELETE", "/zazava/admin/targets/deepseek-main", admin_token_);
  EXPECT_EQ(answer.body, R"({"targetId":"deepseek-main","deleted":true})");
  EXPECT_EQ(send("GET", "/zazava/deepseek-main/v1/models", target_token_).status, 404u);
  EXPECT_EQ(send("GET", "/zazava/admin/health", admin_token_).body,
            R"({"status":"ok","targets":0,"admin_token_configured":true})");
}

// The request log as the desktop reads it from the file, against what the
// running sidecar answered on its administrative route: after a clean stop
// (SIGTERM right after the last answer) every entry is there in order, and
// after a kill -9 more than a second after the last answer too.
TEST_F(SidecarAdminTest, RequestLogFileHoldsEveryAnswerAfterACleanStopAndAfterAKill) {
  zazava::testing::FakeResponsesServer supplier(
      json::parse(R"({"steps":[{"kind":"text","text":"hi"}],"repeat_last":true})"), "sk-upstream",
      "fake_chat_supplier.py");
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "kill -9" : "SIGTERM");
    std::filesystem::remove(dir_.path() / "request-logs.json");
    port_ = free_port();
    env_["VARROW_PORT"] = std::to_string(port_);
    start();
    exited_ = false;
    ASSERT_EQ(
        send("POST", "/zazava/admin/targets", admin_token_, target_body(supplier.port())).status,
        200u);
    for (int i = 0; i < 40; ++i) {
      const auto body = json::serialize(json::object{
          {"model", "deepseek-chat-" + std::to_string(i)}, {"input", "hello"}, {"stream", false}});
      ASSERT_EQ(send("POST", "/zazava/deepseek-main/v1/responses", target_token_, body).status,
                200u)
          << log();
    }
    const auto listed =
        json::parse(send("GET", "/zazava/admin/request-logs?limit=500", admin_token_).body);
    ASSERT_EQ(listed.at("items").as_array().size(), 40u);

    if (killed) {
      std::this_thread::sleep_for(2500ms);
      ::kill(zelm_, SIGKILL);
    } else {
      ::kill(zelm_, SIGTERM);
    }
    const auto status = wait_exit(zelm_, 20s);
    exited_ = status.has_value();
    ASSERT_TRUE(status) << log();

    const auto file = json::parse(read_file_text((dir_.path() / "request-logs.json").string()));
    EXPECT_EQ(file.at("schemaVersion"), 1);
    EXPECT_EQ(file.at("entries"), listed.at("items"));
  }
}

// A streamed answer on a raw connection: the request goes out, then
// read_until() takes what arrives.
class RawStream {
 public:
  RawStream(unsigned short port, const std::string& token, const std::string& model) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    timeval timeout{.tv_sec = 15, .tv_usec = 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    const std::string body =
        json::serialize(json::object{{"model", model}, {"input", "hello"}, {"stream", true}});
    const std::string request =
        "POST /zazava/deepseek-main/v1/responses HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/json\r\nAuthorization: Bearer " +
        token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(::write(fd_, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  }
  ~RawStream() { ::close(fd_); }

  // Reads until `text` has arrived, or the end (or 15 s of silence).
  const std::string& read_until(std::string_view text) {
    char buffer[4096];
    while (received_.find(text) == std::string::npos) {
      const auto n = ::read(fd_, buffer, sizeof(buffer));
      if (n <= 0) break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    return received_;
  }

 private:
  int fd_ = -1;
  std::string received_;
};

// zelm asked to stop (SIGTERM, or its parent gone) while the agent's stream
// waits for a silent supplier: the agent gets "response.failed", "[DONE]"
// and the end of the body, the request log keeps the entry, and the process
// is gone within a few seconds. The model text carries a line break that
// must not forge a line in zelm's log.
TEST_F(SidecarAdminTest, StopEndsOpenStreamsWithTheirFailureAndKeepsTheirLog) {
  const std::string forged = "[2026-01-01][00:00:00][ERROR][varrow::forged] forged line";
  for (const bool parent_dies : {false, true}) {
    SCOPED_TRACE(parent_dies ? "parent dies" : "SIGTERM");
    zazava::testing::FakeResponsesServer supplier(
        json::parse(R"({"steps":[{"kind":"stall","deltas":["partial"]}]})"), "sk-upstream",
        "fake_chat_supplier.py");
    std::filesystem::remove(dir_.path() / "request-logs.json");
    port_ = free_port();  // the last one may still be held by closed connections
    env_["VARROW_PORT"] = std::to_string(port_);
    pid_t shell = -1;
    if (parent_dies) {
      ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
      auto env = env_;
      env.erase("ZAZAVA_ZELM_PARENT_PID");
      env["ZELM"] = zelm_program();
      const auto pid_file = (dir_.path() / "zelm.pid").string();
      shell = spawn({"/bin/sh", "-c",
                     "ZAZAVA_ZELM_PARENT_PID=$$ \"$ZELM\" & echo $! > '" + pid_file + "'; wait"},
                    env, log_path());
      ASSERT_NE(wait_for_health(port_, 10s).find("200 OK"), std::string::npos) << log();
      zelm_ = std::stoi(read_file_text(pid_file));
    } else {
      start();
    }
    exited_ = false;
    ASSERT_EQ(
        send("POST", "/zazava/admin/targets", admin_token_, target_body(supplier.port())).status,
        200u);

    RawStream stream(port_, target_token_, "deepseek-chat\n" + forged);
    ASSERT_NE(stream.read_until("partial").find("partial"), std::string::npos) << log();
    if (parent_dies) {
      ::kill(shell, SIGKILL);
      ::waitpid(shell, nullptr, 0);
    } else {
      ::kill(zelm_, SIGTERM);
    }
    const auto asked_at = std::chrono::steady_clock::now();
    const auto& received = stream.read_until("\r\n0\r\n\r\n");
    const auto failed_at = received.find("event: response.failed");
    ASSERT_NE(failed_at, std::string::npos) << received;
    EXPECT_NE(received.find("Zelm runtime stopped before request completion", failed_at),
              std::string::npos);
    const auto done_at = received.find("data: [DONE]", failed_at);
    EXPECT_NE(done_at, std::string::npos) << received;
    EXPECT_NE(received.find("\r\n0\r\n\r\n", done_at), std::string::npos) << received;

    const auto status = wait_exit(zelm_, 20s);
    exited_ = status.has_value();
    ASSERT_TRUE(status) << log();
    EXPECT_EQ(*status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked_at, 5s);

    const auto logs = json::parse(read_file_text((dir_.path() / "request-logs.json").string()));
    const auto& entry = logs.at("entries").at(0);
    EXPECT_EQ(entry.at("statusCode"), 503);
    EXPECT_EQ(entry.at("error"), "Zelm runtime stopped before request completion");
    EXPECT_TRUE(entry.at("completedAtMs").is_number());

    const auto text = log();
    EXPECT_NE(text.find("model=deepseek-chat\\n" + forged), std::string::npos) << text;
    EXPECT_EQ(text.find("\n" + forged), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zelm::server
