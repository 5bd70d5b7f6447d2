// The supervisor against fake sidecars: start with its environment, reuse,
// the failure paths of the start, the graceful stop and the kill, the exit
// path, and the serialisation of starts and stops.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <regex>

#include <fmt/format.h>

#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/zelm_client/diagnostics.h"
#include "desktop/zelm_client/sidecar_commands.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/sidecar_stop.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using codex_setup::testing::LogCapture;
using testing::eventually;
using testing::process_alive;

std::string read_cmdline(pid_t pid) {
  auto text = testing::read_text(fmt::format("/proc/{}/cmdline", pid));
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

class SidecarSupervisorTest : public ::testing::Test {
 protected:
  std::expected<ZelmRuntimeStatus, std::string> ensure() {
    return world_.run(ensure_zelm_sidecar(world_.host));
  }
  std::expected<ZelmRuntimeStatus, std::string> stop() {
    return world_.run(stop_zelm_sidecar(world_.host));
  }
  ZelmRuntimeStatus status() { return read_zelm_runtime_status(world_.host); }
  // A running sidecar with one registered target.
  std::expected<ZelmRuntimeStatus, std::string> ensure_with_a_target() {
    auto started = ensure();
    world_.host.runtime->with_state([](ZelmRuntimeState& state) {
      state.registered_target_ids.insert("t1");
      state.status.target_count = 1;
    });
    return started;
  }

  testing::ZelmWorld world_;
};

TEST_F(SidecarSupervisorTest, StatusBeforeAnyStartFollowsTheStoredSetting) {
  auto status = json::to_json(read_zelm_runtime_status(world_.host));
  EXPECT_EQ(status, R"({"enabled":true,"phase":"stopped","baseUrl":null,"port":null,"pid":null,)"
                    R"("binarySource":null,"targetCount":0,"startedAtMs":null,"lastError":null})");
  world_.enable_runtime(false);
  EXPECT_FALSE(read_zelm_runtime_status(world_.host).enabled);
}

TEST_F(SidecarSupervisorTest, StartsOnAFreshLoopbackPortConfiguredByItsEnvironmentAlone) {
  auto started = ensure();
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(started->phase, "running");
  EXPECT_EQ(started->binary_source, "env-bin");
  ASSERT_TRUE(started->port && started->pid);
  EXPECT_EQ(started->base_url, fmt::format("http://127.0.0.1:{}", *started->port));

  const auto record = world_.sidecar_start();
  EXPECT_EQ(record.at("argv").as_array().size(), 1u) << "the sidecar takes no arguments";
  const auto& env = record.at("env").as_object();
  auto var = [&](const char* name) { return std::string(env.at(name).as_string()); };
  const std::string token = var("ZAZAVA_ADMIN_TOKEN");
  EXPECT_TRUE(std::regex_match(
      token, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(var("VARROW_HOST"), "127.0.0.1");
  EXPECT_EQ(var("VARROW_PORT"), std::to_string(*started->port));
  EXPECT_EQ(var("ZAZAVA_ZELM_STATE_DIR"), (world_.data_dir() / "zelm-sidecar").string());
  EXPECT_EQ(var("ZAZAVA_ZELM_PARENT_PID"), std::to_string(::getpid()));
  EXPECT_EQ(var("ZAZAVA_PARENT_PID"), std::to_string(::getpid()));
  EXPECT_EQ(var("ZAZAVA_OWNER_PID"), std::to_string(::getpid()));
  EXPECT_FALSE(var("ZAZAVA_PARENT_EXE").empty());
  for (const char* name : {"VARROW_REDIS_ENABLED", "VARROW_DATABASE_ENABLED", "VARROW_ENABLE_JWT",
                           "VARROW_ENABLE_API_KEY", "VARROW_RATE_LIMIT_ENABLED"}) {
    EXPECT_EQ(var(name), "false") << name;
  }
  // The token travels in the environment, never on a command line.
  EXPECT_EQ(read_cmdline(static_cast<pid_t>(*started->pid)).find(token), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(world_.data_dir() / "zelm-sidecar"));
  EXPECT_TRUE(std::filesystem::exists(*world_.host.paths.log_dir / "zelm-sidecar-stderr.log"));

  // A healthy sidecar is reused: same process, same launch.
  auto again = ensure();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->pid, started->pid);
  EXPECT_EQ(again->port, started->port);
  EXPECT_EQ(again->started_at_ms, started->started_at_ms);

  // The stop asks first; the sidecar ends by itself and is not killed.
  LogCapture log(kZelmLogTarget);
  auto stopped = stop();
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(json::to_json(*stopped),
            R"({"enabled":true,"phase":"stopped","baseUrl":null,"port":null,"pid":null,)"
            R"("binarySource":null,"targetCount":0,"startedAtMs":null,"lastError":null})");
  EXPECT_FALSE(log.contains("killing sidecar"));
  EXPECT_FALSE(process_alive(static_cast<pid_t>(*started->pid)));
  const auto requests = world_.sidecar_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().at("path"), "/zazava/admin/shutdown");
  EXPECT_EQ(requests.back().at("authorization"), boost::json::value("Bearer " + token));
}

TEST_F(SidecarSupervisorTest, RestartEndsWithANewProcessAndANewToken) {
  auto first = ensure();
  ASSERT_TRUE(first) << first.error();
  const auto first_token =
      world_.host.runtime->with_state([](ZelmRuntimeState& state) { return state.admin_token; });
  auto second = world_.run(restart_zelm_sidecar(world_.host));
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(second->pid, first->pid);
  EXPECT_NE(second->port, first->port);
  EXPECT_EQ(second->target_count, 0u);
  EXPECT_NE(
      world_.host.runtime->with_state([](ZelmRuntimeState& state) { return state.admin_token; }),
      first_token);
  // With the runtime switched off, a restart stops and then refuses.
  world_.enable_runtime(false);
  auto refused = world_.run(restart_zelm_sidecar(world_.host));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Zelm runtime is disabled");
  EXPECT_EQ(status().phase, "stopped");
}

// The sidecar trusts the hosts of the user's Zelm suppliers and nothing
// else; a start after they changed replaces the running sidecar, one with
// the same hosts is reused.
TEST_F(SidecarSupervisorTest, TrustsTheConfiguredSupplierHostsAndRestartsWhenTheyChange) {
  world_.set_env("ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS", "inherited.example");
  world_.set_stores({}, {testing::chat_supplier("local", "http://127.0.0.1:11434/v1"),
                         testing::chat_supplier("lan", "http://192.168.1.20:8000/v1")});
  auto configure = [&](std::vector<std::string> ids) {
    auto store = world_.host.store->copy();
    store.suppliers.clear();
    for (auto& id : ids)
      store.suppliers.push_back(testing::routed_config(std::move(id)));
    world_.host.store->replace(std::move(store));
  };
  auto trusted_hosts = [&]() -> std::optional<std::string> {
    const auto env = world_.sidecar_start().at("env").as_object();
    const auto* value = env.if_contains("ZAZAVA_ZELM_PRIVATE_UPSTREAM_HOSTS");
    if (value == nullptr) return std::nullopt;
    return std::string(value->as_string());
  };

  configure({"local"});
  auto first = ensure();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(trusted_hosts(), "127.0.0.1");
  auto reused = ensure();
  ASSERT_TRUE(reused) << reused.error();
  EXPECT_EQ(reused->pid, first->pid);

  configure({"local", "lan"});
  LogCapture log(kZelmLogTarget);
  auto second = ensure();
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(second->pid, first->pid);
  EXPECT_FALSE(process_alive(static_cast<pid_t>(*first->pid)));
  EXPECT_EQ(trusted_hosts(), "127.0.0.1,192.168.1.20");
  EXPECT_TRUE(log.contains("restarting sidecar: the hosts of the configured suppliers changed"))
      << ::testing::PrintToString(log.lines());

  // A running sidecar is brought up to date even when autoStart is off.
  configure({});
  auto third = world_.run(start_zelm_sidecar(world_.host, false));
  ASSERT_TRUE(third) << third.error();
  EXPECT_NE(third->pid, static_cast<pid_t>(*second->pid));
  EXPECT_EQ(trusted_hosts(), std::nullopt);
}

TEST_F(SidecarSupervisorTest, DisabledRuntimeAndAutoStartOffStartNothing) {
  world_.enable_runtime(false);
  auto disabled = world_.run(start_zelm_sidecar(world_.host, true));
  ASSERT_FALSE(disabled);
  EXPECT_EQ(disabled.error(), "Zelm runtime is disabled");
  world_.enable_runtime(true, false);
  auto not_allowed = world_.run(start_zelm_sidecar(world_.host, false));
  ASSERT_FALSE(not_allowed);
  EXPECT_EQ(not_allowed.error(),
            "Zelm sidecar is not running and runtime.autoStart is disabled. Start Zelm from "
            "settings or enable autoStart.");
  EXPECT_EQ(status(), read_zelm_runtime_status(world_.host));
  EXPECT_EQ(status().phase, "stopped");
  EXPECT_FALSE(std::filesystem::exists(world_.data_dir() / "sidecar-start.json"));
}

// Each failure of the health wait ends in "error" with the message, and the
// spawned child stays recorded until a stop or the next start.
TEST_F(SidecarSupervisorTest, SidecarsThatNeverBecomeHealthyEndTheStartInError) {
  struct Case {
    std::string mode;
    std::string message;  // "{port}" stands for the chosen port
  };
  for (const auto& c : {
           Case{"health-500",
                "Zelm sidecar did not become healthy: health returned HTTP 500 Internal Server "
                "Error"},
           Case{"health-401",
                "Zelm sidecar did not become healthy: health returned HTTP 401 Unauthorized"},
           Case{"exit",
                "Zelm sidecar did not become healthy: Zelm sidecar exited (exit code 3) before "
                "listening on 127.0.0.1:{port}"},
       }) {
    SCOPED_TRACE(c.mode);
    world_.set_mode(c.mode);
    auto started = ensure();
    ASSERT_FALSE(started);
    const auto after = status();
    ASSERT_TRUE(after.port);
    const std::string expected =
        std::regex_replace(c.message, std::regex("\\{port\\}"), std::to_string(*after.port));
    EXPECT_EQ(started.error(), expected);
    EXPECT_EQ(after.phase, "error");
    EXPECT_EQ(after.last_error, expected);
    EXPECT_TRUE(after.pid && after.base_url && after.binary_source && after.started_at_ms);
    auto stopped = stop();
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_EQ(stopped->phase, "stopped");
    EXPECT_FALSE(process_alive(static_cast<pid_t>(*after.pid)));
  }
}

TEST_F(SidecarSupervisorTest, ASidecarThatIgnoresOrRefusesTheShutdownIsKilled) {
  struct Case {
    std::string mode;
    std::string warning;
  };
  for (const auto& c : {
           Case{"ignore-shutdown", "[Zelm lifecycle] graceful shutdown timed out; killing sidecar"},
           Case{"shutdown-401",
                "[Zelm lifecycle] graceful shutdown request failed: shutdown returned HTTP 401 "
                "Unauthorized; killing sidecar"},
       }) {
    SCOPED_TRACE(c.mode);
    world_.set_mode(c.mode);
    auto started = ensure();
    ASSERT_TRUE(started) << started.error();
    LogCapture log(kZelmLogTarget);
    auto stopped = stop();
    ASSERT_TRUE(stopped) << stopped.error();
    EXPECT_EQ(stopped->phase, "stopped");
    EXPECT_TRUE(log.contains("warning " + c.warning)) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(process_alive(static_cast<pid_t>(*started->pid)));
  }
}

TEST_F(SidecarSupervisorTest, ExitPathStopsTheSidecarAndRunsTwice) {
  LogCapture log(kZelmLogTarget);
  log::logger(kZelmLogTarget)->set_level(spdlog::level::debug);
  world_.run(shutdown_zelm_on_app_exit(nullptr));
  EXPECT_TRUE(log.contains("debug [Zelm lifecycle] app shutdown skipped; AppState is unavailable"));

  world_.set_mode("ignore-shutdown");
  auto started = ensure();
  ASSERT_TRUE(started) << started.error();
  world_.run(shutdown_zelm_on_app_exit(&world_.host));
  world_.run(shutdown_zelm_on_app_exit(&world_.host));
  auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with(
                                "info [Zelm lifecycle] sidecar stopped during app shutdown");
                          }),
            2);
  EXPECT_FALSE(process_alive(static_cast<pid_t>(*started->pid)));
  EXPECT_EQ(status().phase, "stopped");
}

// The port the supervisor chose is taken by another process (here one that
// the fake sidecar forks and that keeps it): the admin token is never sent.
TEST_F(SidecarSupervisorTest, AProcessHoldingThePortNeverReceivesTheAdminToken) {
  world_.set_mode("squatter");
  const auto squatter_pid_file = world_.data_dir() / "squatter.pid";
  world_.set_env("FAKE_ZELM_SQUATTER_PID", squatter_pid_file.string());
  auto started = ensure();
  ASSERT_FALSE(started);
  const auto after = status();
  EXPECT_EQ(started.error(),
            fmt::format("Zelm sidecar did not become healthy: 127.0.0.1:{} is held by another "
                        "process, not the Zelm sidecar (pid {}); the admin token was not sent",
                        *after.port, *after.pid));
  // The squatter saw no request at all.
  EXPECT_TRUE(world_.sidecar_requests().empty());
  const auto squatter = static_cast<pid_t>(std::stol(testing::read_text(squatter_pid_file)));
  ::kill(squatter, SIGKILL);
  // Nor does the stop send it anything: the sidecar is killed instead.
  auto stopped = stop();
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_TRUE(world_.sidecar_requests().empty());
}

// A stop issued while a start is under way waits for the start to finish,
// then stops what it started.
TEST_F(SidecarSupervisorTest, StartsAndStopsAreSerialised) {
  world_.set_mode("health-500");
  auto start = world_.spawn(start_zelm_sidecar(world_.host, true));
  ASSERT_TRUE(eventually([&] { return status().pid.has_value(); }));
  auto stopping = world_.spawn(shutdown_zelm_sidecar(world_.host));
  EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
      << "the stop ran inside the start";
  auto started = start.get();
  ASSERT_FALSE(started);
  auto stopped = stopping.get();
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(status().phase, "stopped");
}

TEST_F(SidecarSupervisorTest, DiagnosticsMarkASidecarThatStoppedAnsweringAsFailed) {
  auto started = ensure_with_a_target();
  ASSERT_TRUE(started) << started.error();
  // Alive but silent: only the health check can tell.
  const auto pid = static_cast<pid_t>(*started->pid);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  auto diagnostics = world_.run(get_zelm_diagnostics(world_.host));
  ::kill(pid, SIGCONT);
  EXPECT_EQ(diagnostics.runtime.phase, "error");
  EXPECT_EQ(diagnostics.runtime.last_error, "Zelm sidecar health check failed during diagnostics");
  EXPECT_EQ(diagnostics.runtime.target_count, 0u);
  EXPECT_EQ(diagnostics.runtime.pid, started->pid);
  EXPECT_TRUE(diagnostics.redaction_enabled);
  // The silent sidecar is replaced by the next start: new process, no targets.
  auto restarted = ensure();
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_NE(restarted->pid, started->pid);
  EXPECT_FALSE(process_alive(pid));
}

// A sidecar killed from outside: the status stops saying "running" by
// itself, without anyone asking for diagnostics, and the process is reaped.
TEST_F(SidecarSupervisorTest, AKilledSidecarIsReapedAndNoLongerShownRunning) {
  auto started = ensure_with_a_target();
  ASSERT_TRUE(started) << started.error();
  const auto pid = static_cast<pid_t>(*started->pid);
  LogCapture log(kZelmLogTarget);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_TRUE(eventually([&] { return status().phase != "running"; }, std::chrono::seconds(3)))
      << json::to_json(status());
  const auto after = status();
  EXPECT_EQ(after.phase, "error");
  EXPECT_EQ(after.last_error, "Zelm sidecar exited unexpectedly (signal 9 (Killed))");
  EXPECT_EQ(after.pid, std::nullopt);
  EXPECT_EQ(after.base_url, std::nullopt);
  EXPECT_EQ(after.target_count, 0u);
  EXPECT_TRUE(log.contains("[Zelm lifecycle] Zelm sidecar exited unexpectedly"));
  // Reaped, not left a zombie.
  EXPECT_FALSE(std::filesystem::exists(fmt::format("/proc/{}", pid)));
  // The next start spawns a fresh sidecar, and stopping it is quiet.
  auto restarted = ensure();
  ASSERT_TRUE(restarted) << restarted.error();
  EXPECT_NE(restarted->pid, started->pid);
  EXPECT_EQ(restarted->phase, "running");
  auto stopped = stop();
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_EQ(stopped->phase, "stopped");
  EXPECT_EQ(stopped->last_error, std::nullopt);
}

}  // namespace
}  // namespace zazava::zelm_client
