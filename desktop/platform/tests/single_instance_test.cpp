#include "desktop/platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>

#include "common/process/child_process.h"
#include "common/process/line_reader.h"
#include "common/process/tests/test_support.h"

namespace zazava::platform {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using process::testing::run_coro;
using process::testing::TempDir;

// The helper program run as one launch of the application.
process::SpawnOptions launch(const InstancePlaces& places, std::vector<std::string> args,
                             const std::filesystem::path& cwd) {
  process::SpawnOptions o;
  o.program = ZAZAVA_PLATFORM_TEST_HELPER;
  o.args = {"single-instance", places.lock_dir.string(), places.socket_dir.string()};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.working_dir = cwd;
  o.stdout_ = process::Stdio::pipe();
  o.stderr_ = process::Stdio::inherit();
  return o;
}

asio::awaitable<std::string> next_line(process::LineReader<asio::posix::stream_descriptor>& r) {
  auto line = co_await r.next();
  co_return (line && *line) ? **line : std::string("<none>");
}

TEST(SingleInstanceTest, SecondLaunchHandsItsArgumentsToTheFirstAndExitsZero) {
  TempDir tmp;
  const InstancePlaces places{tmp.path() / "data", tmp.path() / "run"};
  asio::io_context io;
  auto first = process::spawn_process(io.get_executor(), launch(places, {}, tmp.path()));
  ASSERT_TRUE(first);
  process::LineReader reader(*first->stdout_pipe(), 1 << 20);
  ASSERT_EQ(run_coro(io, next_line(reader)), "primary");

  for (const auto& dir : {places.lock_dir, places.socket_dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }

  auto second = process::spawn_process(
      io.get_executor(),
      launch(places, {"--zazava-open-workspace", "/work/my project", "zazava://pair?x=1"}, "/"));
  ASSERT_TRUE(second);
  auto status = second->wait_for(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success()) << status->describe();
  EXPECT_EQ(
      run_coro(io, next_line(reader)),
      R"({"args":["--zazava-open-workspace","/work/my project","zazava://pair?x=1"],"cwd":"/"})");

  // The first instance ends (even by kill -9): the next launch becomes primary.
  first->send_signal(SIGKILL);
  first->wait();
  auto third = process::spawn_process(io.get_executor(), launch(places, {}, tmp.path()));
  ASSERT_TRUE(third);
  process::LineReader third_reader(*third->stdout_pipe(), 1 << 20);
  EXPECT_EQ(run_coro(io, next_line(third_reader)), "primary");
}

TEST(SingleInstanceTest, InProcessClaimAndRelease) {
  TempDir tmp;
  const InstancePlaces places{tmp.path() / "data", tmp.path() / "run"};
  const auto& runtime = places.socket_dir;
  LaunchRequest me{{"a"}, "/"};
  {
    auto claim = claim_single_instance(places, me);
    ASSERT_TRUE(claim) << claim.error();
    ASSERT_TRUE(std::holds_alternative<PrimaryInstance>(*claim));
    EXPECT_TRUE(std::filesystem::exists(runtime / kInstanceSocketFile));
  }
  EXPECT_FALSE(std::filesystem::exists(runtime / kInstanceSocketFile));
  auto again = claim_single_instance(places, me);
  ASSERT_TRUE(again);
  EXPECT_TRUE(std::holds_alternative<PrimaryInstance>(*again));

  auto too_long =
      claim_single_instance({tmp.path() / "other", tmp.path() / std::string(120, 'x')}, me);
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(too_long.error().starts_with("socket path too long: ")) << too_long.error();
}

// A launch whose environment names another runtime folder (XDG_RUNTIME_DIR
// unset falls back to the data folder) still meets the running instance: the
// lock is in the data folder, and the socket's path is read from it.
TEST(SingleInstanceTest, ALaunchWithAnotherRuntimeFolderStillHandsOver) {
  TempDir tmp;
  asio::io_context io;
  auto first = process::spawn_process(
      io.get_executor(), launch({tmp.path() / "data", tmp.path() / "run"}, {}, tmp.path()));
  ASSERT_TRUE(first);
  process::LineReader reader(*first->stdout_pipe(), 1 << 20);
  ASSERT_EQ(run_coro(io, next_line(reader)), "primary");

  auto second = process::spawn_process(
      io.get_executor(),
      launch({tmp.path() / "data", tmp.path() / "data" / "run"}, {"second"}, "/"));
  ASSERT_TRUE(second);
  auto status = second->wait_for(10s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success()) << status->describe();
  EXPECT_EQ(run_coro(io, next_line(reader)), R"({"args":["second"],"cwd":"/"})");
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "data" / "run" / kInstanceSocketFile));
}

}  // namespace
}  // namespace zazava::platform
