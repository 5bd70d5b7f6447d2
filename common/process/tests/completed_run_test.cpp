#include "common/process/completed_run.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>

namespace zazava::process {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

std::expected<CompletedRun, std::string> run_shell(std::string script, RunLimits limits) {
  asio::io_context io;
  SpawnOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  auto future = asio::co_spawn(io, run_to_completion(options, limits), asio::use_future);
  io.run();
  return future.get();
}

TEST(CompletedRunTest, CapturesBothStreamsAndTheExitCode) {
  auto run = run_shell("printf out; printf err >&2; exit 3", {std::chrono::milliseconds(10s)});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_EQ(run->status.code, 3);
  EXPECT_FALSE(run->timed_out);
}

TEST(CompletedRunTest, KeepsOnlyTheBoundOfEachStream) {
  auto run =
      run_shell("head -c 100000 /dev/zero; head -c 5000 /dev/zero >&2", {std::nullopt, 1000});
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out.size(), 1000u);
  EXPECT_EQ(run->err.size(), 1000u);
  EXPECT_TRUE(run->status.success());
}

TEST(CompletedRunTest, TimeLimitKillsTheWholeGroup) {
  // The shell ends at once but its background child holds the output open:
  // only the group kill at the limit ends the run.
  auto started = std::chrono::steady_clock::now();
  auto run = run_shell("sleep 30 & echo started", {std::chrono::milliseconds(300)});
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->timed_out);
  EXPECT_EQ(run->out, "started\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(CompletedRunTest, MissingProgramIsAStartFailure) {
  asio::io_context io;
  SpawnOptions options;
  options.program = "/nonexistent/program";
  auto future = asio::co_spawn(io, run_to_completion(options, {}), asio::use_future);
  io.run();
  auto run = future.get();
  ASSERT_FALSE(run);
  EXPECT_NE(run.error().find("/nonexistent/program"), std::string::npos);
}

}  // namespace
}  // namespace zazava::process
