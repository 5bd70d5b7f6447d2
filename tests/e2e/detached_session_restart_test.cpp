// A detached session outlives the desktop that started it: its `codex
// app-server` child keeps running in the workspace session broker after the
// desktop is killed with SIGKILL; the next desktop re-attaches, reads the
// thread and completes a turn against the fake model; once no desktop uses
// the broker any more, it ends itself and its child after the idle time-out.
//
// The desktop here is tests/e2e/detached_session_driver (the agent-session
// layer of the desktop with test stores); the broker is the zazava
// executable, the agent the pinned codex.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <SQLiteCpp/Statement.h>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

#include "common/json/record.h"
#include "common/process/child_process.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/settings/settings_document.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava {
namespace {

namespace fx = zazava::testing;
using namespace std::chrono_literals;

constexpr std::string_view kModelToken = "e2e-model-token-1234";
constexpr auto kIdleTimeout = 6s;

bool alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

class DetachedSessionRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    server_ = std::make_unique<fx::FakeResponsesServer>(
        boost::json::parse(R"({"steps": [{"kind": "text", "text": "first answer"},
                                         {"kind": "text", "text": "second answer"}],
                               "repeat_last": true})"),
        std::string(kModelToken));
    // The broker checks the codex program against the stored settings.
    std::filesystem::create_directories(data_dir());
    auto pool = app_state::open_app_state_db(data_dir() / app_state::kAppStateFileName);
    ASSERT_TRUE(pool) << pool.error();
    auto settings = settings::default_app_settings();
    settings.codex_bin = codex_->string();
    ASSERT_TRUE(settings::save_app_settings_document(*pool, settings, 1));
    // The workspace row the broker's turn telemetry refers to.
    auto connection = pool->acquire();
    ASSERT_TRUE(connection);
    (*connection)
        ->exec(
            "INSERT INTO workspaces (id, name, root_path, normalized_root_path, created_at_ms, "
            "updated_at_ms) VALUES ('w1', 'Workspace', '/w', '/w', 0, 0)");
    pool_.emplace(std::move(*pool));
  }

  // The turns whose telemetry the broker stored.
  std::vector<std::string> stored_turn_statuses() {
    std::vector<std::string> statuses;
    auto connection = pool_->acquire();
    SQLite::Statement query(**connection,
                            "SELECT status FROM thread_turn_telemetry WHERE workspace_id = 'w1' "
                            "AND provider_id = 'fake' ORDER BY started_at_ms");
    while (query.executeStep())
      statuses.push_back(query.getColumn(0).getString());
    return statuses;
  }

  std::filesystem::path data_dir() const { return root_.path() / "data"; }

  // Runs the driver; its first stdout line as JSON (the driver keeps
  // running in "start" mode).
  boost::json::value run_driver(std::vector<std::string> args,
                                std::optional<process::ChildProcess>& child) {
    process::SpawnOptions options;
    options.program =
        std::filesystem::path(ZAZAVA_BINARY_DIR) / "tests" / "detached_session_driver";
    options.args = std::move(args);
    auto env = process::current_environment();
    env["E2E_MODEL_TOKEN"] = std::string(kModelToken);
    env["ZAZAVA_BINARY"] =
        (std::filesystem::path(ZAZAVA_BINARY_DIR) / "desktop" / "zazava").string();
    env["CODEX_HOME"] = codex_home_.path().string();
    env["HOME"] = home_.path().string();
    env["XDG_STATE_HOME"] = (root_.path() / "state").string();
    env["ZAZAVA_SESSION_BROKER_IDLE_TIMEOUT_MS"] =
        std::to_string(std::chrono::milliseconds(kIdleTimeout).count());
    env["ZAZAVA_SESSION_BROKER_IDLE_POLL_MS"] = "200";
    env.erase("ZAZAVA_OWNER_PID");
    env.erase("ZAZAVA_OWNER_EXE");
    options.env = std::move(env);
    options.stdout_ = process::Stdio::pipe();
    auto spawned = process::spawn_process(io_.get_executor(), options);
    EXPECT_TRUE(spawned) << spawned.error();
    if (!spawned) return nullptr;
    child.emplace(std::move(*spawned));
    const int fd = child->stdout_pipe()->native_handle();
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 150s;
    while (output.find("}\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 500) <= 0) continue;
      char chunk[4096];
      const auto n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      output.append(chunk, static_cast<std::size_t>(n));
    }
    const auto begin = output.find('{');
    const std::string line = begin == std::string::npos ? output : output.substr(begin);
    auto parsed = json::parse(line);
    EXPECT_TRUE(parsed) << "driver said: " << line;
    return parsed ? *parsed : boost::json::value(nullptr);
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir root_{"detached-e2e"};
  fx::TempDir workspace_{"detached-e2e-workspace"};
  fx::TempDir codex_home_{"detached-e2e-codex"};
  fx::TempDir home_{"detached-e2e-home"};
  std::unique_ptr<fx::FakeResponsesServer> server_;
  std::optional<app_state::AppStatePool> pool_;
  boost::asio::io_context io_;
};

TEST_F(DetachedSessionRestartTest, SessionSurvivesADesktopKillAndEndsWhenNoDesktopUsesIt) {
  std::optional<process::ChildProcess> first;
  auto started = run_driver(
      {"start", data_dir().string(), workspace_.path().string(), server_->base_url()}, first);
  ASSERT_TRUE(started.is_object());
  ASSERT_EQ(started.at("status"), "completed");
  EXPECT_EQ(started.at("text"), "first answer");
  const auto agent = static_cast<pid_t>(started.at("childPid").to_number<std::int64_t>());
  const auto broker = static_cast<pid_t>(started.at("brokerPid").to_number<std::int64_t>());
  const std::string thread_id(started.at("threadId").as_string());

  // The desktop dies without a word; the broker and the agent stay.
  first->send_signal(SIGKILL);
  first->wait();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(alive(broker));
  EXPECT_TRUE(alive(agent));

  // The next desktop finds the broker, re-attaches to the same agent, reads
  // the thread and completes a turn.
  std::optional<process::ChildProcess> second;
  auto resumed = run_driver(
      {"resume", data_dir().string(), workspace_.path().string(), server_->base_url(), thread_id},
      second);
  ASSERT_TRUE(resumed.is_object());
  EXPECT_EQ(resumed.at("turnsBefore"), 1);
  EXPECT_EQ(resumed.at("status"), "completed");
  EXPECT_EQ(resumed.at("text"), "second answer");
  EXPECT_EQ(resumed.at("childPid").to_number<std::int64_t>(), agent);
  EXPECT_EQ(resumed.at("brokerPid").to_number<std::int64_t>(), broker);
  auto status = second->wait_for(30s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());

  // No desktop left: after the idle time-out the broker ends with its agent.
  EXPECT_TRUE(eventually([&] { return !alive(broker); }, kIdleTimeout + 20s));
  EXPECT_TRUE(eventually([&] { return !alive(agent); }, 10s));
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "workspace-session-broker.json"));
  // Both turns were tracked and stored by the broker.
  EXPECT_EQ(stored_turn_statuses(), (std::vector<std::string>{"completed", "completed"}));
}

}  // namespace
}  // namespace zazava
