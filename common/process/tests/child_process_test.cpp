#include "common/process/child_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <fstream>

#include "common/process/line_reader.h"
#include "common/process/tests/test_support.h"

namespace zazava::process {
namespace {

using testing::helper_path;
using testing::run_coro;

SpawnOptions helper(std::vector<std::string> args) {
  SpawnOptions o;
  o.program = helper_path();
  o.args = std::move(args);
  o.stdout_ = Stdio::pipe();
  return o;
}

// Spawns the helper and returns everything it printed on stdout and how it ended.
struct Run {
  std::string out;
  ExitStatus status;
};
Run run_helper(SpawnOptions options) {
  asio::io_context io;
  auto child = spawn_process(io.get_executor(), options);
  EXPECT_TRUE(child.has_value()) << child.error();
  if (!child) return {};
  return run_coro(io, [&]() -> asio::awaitable<Run> {
    std::string out;
    boost::system::error_code ec;
    if (child->stdout_pipe()) {
      co_await asio::async_read(*child->stdout_pipe(), asio::dynamic_buffer(out),
                                asio::redirect_error(asio::use_awaitable, ec));
    }
    ExitStatus status = co_await child->async_wait();
    co_return Run{std::move(out), status};
  }());
}

TEST(ChildProcessTest, ArgumentsReachTheChildVerbatimWithoutAShell) {
  auto run = run_helper(helper({"print", "two words", "$(id)", "a;b", "'q'", "*", ""}));
  EXPECT_EQ(run.out, "two words\n$(id)\na;b\n'q'\n*\n\n");
  EXPECT_TRUE(run.status.success());
}

TEST(ChildProcessTest, ExplicitEnvironmentReplacesOurs) {
  ::setenv("ZAZAVA_TEST_PARENT_ONLY", "x", 1);
  auto options = helper({"env", "ZAZAVA_TEST_PARENT_ONLY"});
  options.env = Environment{{"OTHER", "1"}};
  EXPECT_EQ(run_helper(options).out, "<unset>\n");

  auto env = current_environment();
  env["CHILD_VALUE"] = "with = and spaces";
  options = helper({"env", "CHILD_VALUE"});
  options.env = env;
  EXPECT_EQ(run_helper(options).out, "with = and spaces\n");

  strip_zazava_variables(env);
  options = helper({"env", "ZAZAVA_TEST_PARENT_ONLY"});
  options.env = env;
  EXPECT_EQ(run_helper(options).out, "<unset>\n");
  ::unsetenv("ZAZAVA_TEST_PARENT_ONLY");
}

TEST(ChildProcessTest, WorkingDirectoryAndLookupInThePathOfTheChild) {
  testing::TempDir dir;
  auto options = helper({"pwd"});
  options.working_dir = dir.path();
  EXPECT_EQ(run_helper(options).out, std::filesystem::canonical(dir.path()).string() + "\n");

  // A bare name is looked up in the child's PATH.
  std::filesystem::create_symlink(helper_path(), dir.path() / "zz-helper");
  options = helper({"print", "found"});
  options.program = "zz-helper";
  options.env = Environment{{"PATH", "/nonexistent::" + dir.path().string()}};
  EXPECT_EQ(run_helper(options).out, "found\n");
}

TEST(ChildProcessTest, StartFailuresNameTheProgram) {
  asio::io_context io;
  SpawnOptions options;
  options.program = "zazava-no-such-program";
  auto missing = spawn_process(io.get_executor(), options);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "program not found: zazava-no-such-program");

  testing::TempDir dir;
  auto script = dir.path() / "bad-interpreter";
  std::ofstream(script) << "#!/nonexistent/interpreter\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  options.program = script;
  auto failed = spawn_process(io.get_executor(), options);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("failed to start " + script.string() + ": "))
      << failed.error();

  options = helper({"pwd"});
  options.working_dir = dir.path() / "missing";
  auto bad_dir = spawn_process(io.get_executor(), options);
  ASSERT_FALSE(bad_dir);
  EXPECT_NE(bad_dir.error().find("No such file or directory"), std::string::npos);
}

TEST(ChildProcessTest, ExitCodesAndSignalsAreReported) {
  struct Case {
    std::vector<std::string> args;
    int code, signal;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{{{"exit", "0"}, 0, 0, "exit code 0"},
                                         {{"exit", "3"}, 3, 0, "exit code 3"},
                                         {{"kill-self", "9"}, -1, 9, "signal 9 (Killed)"},
                                         {{"kill-self", "15"}, -1, 15, "signal 15 (Terminated)"}}) {
    auto options = helper(c.args);
    options.stdout_ = Stdio::null();
    asio::io_context io;
    auto child = spawn_process(io.get_executor(), options);
    ASSERT_TRUE(child);
    auto status = child->wait();
    EXPECT_EQ(status.code, c.code) << c.text;
    EXPECT_EQ(status.signal, c.signal) << c.text;
    EXPECT_EQ(status.describe(), c.text);
  }
}

TEST(ChildProcessTest, StdinAndStdoutPipesCarryLines) {
  asio::io_context io;
  auto options = helper({"echo-stdin"});
  options.stdin_ = Stdio::pipe();
  auto child = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(child);
  auto lines = run_coro(io, [&]() -> asio::awaitable<std::vector<std::string>> {
    co_await asio::async_write(*child->stdin_pipe(), asio::buffer(std::string("one\r\ntwo\nlast")),
                               asio::use_awaitable);
    child->stdin_pipe().reset();  // EOF for the child
    LineReader reader(*child->stdout_pipe(), 1024);
    std::vector<std::string> out;
    while (auto line = co_await reader.next()) {
      if (!*line) break;
      out.push_back(**line);
    }
    co_return out;
  }());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "last"}));
  EXPECT_TRUE(child->wait().success());
}

TEST(ChildProcessTest, OutputCanGoToFilesAppendingOrTruncating) {
  testing::TempDir dir;
  auto log = dir.path() / "out.log";
  for (int i = 0; i < 2; ++i) {
    auto options = helper({"print", "line"});
    options.stdout_ = Stdio::file(log, /*append=*/true);
    options.stderr_ = Stdio::file(log, /*append=*/true);
    EXPECT_TRUE(run_helper(options).status.success());
  }
  EXPECT_EQ(std::filesystem::file_size(log), 2 * std::string("line\nto-stderr\n").size());
  EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto options = helper({"print", "x"});
  options.stdout_ = Stdio::file(log, /*append=*/false);
  run_helper(options);
  EXPECT_EQ(std::filesystem::file_size(log), 2u);
}

TEST(ChildProcessTest, ChildGetsOnlyTheDescriptorsItAskedFor) {
  int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec on purpose
  ASSERT_GE(leaked, 0);
  EXPECT_EQ(run_helper(helper({"open-fds"})).out, "");

  auto options = helper({"open-fds"});
  options.extra_pipes = {{3, true}, {4, false}};
  EXPECT_EQ(run_helper(options).out, "3\n4\n");
  ::close(leaked);
}

TEST(ChildProcessTest, ExtraPipesOnDescriptorsThreeAndFour) {
  asio::io_context io;
  SpawnOptions options;
  options.program = helper_path();
  options.args = {"fd3-to-fd4"};
  options.extra_pipes = {{3, true}, {4, false}};
  auto child = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(child);
  auto to_child = child->take_extra_pipe(3);
  auto from_child = child->take_extra_pipe(4);
  ASSERT_TRUE(to_child && from_child);
  EXPECT_FALSE(child->take_extra_pipe(4));
  std::string echoed = run_coro(io, [&]() -> asio::awaitable<std::string> {
    std::string message("{\"id\":1}\0{\"id\":2}\0", 18);
    co_await asio::async_write(*to_child, asio::buffer(message), asio::use_awaitable);
    to_child->close();
    std::string out;
    boost::system::error_code ec;
    co_await asio::async_read(*from_child, asio::dynamic_buffer(out),
                              asio::redirect_error(asio::use_awaitable, ec));
    co_return out;
  }());
  EXPECT_EQ(echoed, std::string("{\"id\":1}\0{\"id\":2}\0", 18));
}

TEST(ChildProcessTest, ProcessGroupChoices) {
  auto own = helper({"pgid"});
  own.group = ProcessGroup::new_group();
  asio::io_context io;
  auto child = spawn_process(io.get_executor(), own);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->process_group(), child->pid());
  std::string out;
  boost::system::error_code ec;
  asio::read(*child->stdout_pipe(), asio::dynamic_buffer(out), ec);
  EXPECT_EQ(out, std::to_string(child->pid()) + "\n");

  auto shared = helper({"pgid"});
  shared.group = ProcessGroup::inherit();
  EXPECT_EQ(run_helper(shared).out, std::to_string(::getpgrp()) + "\n");
}

TEST(ChildProcessTest, TerminateEscalatesAndDestructorKills) {
  asio::io_context io;
  auto options = helper({"sleep"});
  options.stdout_ = Stdio::null();
  auto child = spawn_process(io.get_executor(), options);
  ASSERT_TRUE(child);
  EXPECT_FALSE(child->try_wait());
  EXPECT_FALSE(child->wait_for(std::chrono::milliseconds(50)));
  auto status = run_coro(io, child->terminate(std::chrono::milliseconds(2000)));
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_FALSE(child->running());

  pid_t pid;
  {
    auto doomed = spawn_process(io.get_executor(), options);
    ASSERT_TRUE(doomed);
    pid = doomed->pid();
    EXPECT_TRUE(is_owned_child(pid));
  }
  EXPECT_TRUE(testing::process_ended(pid));
  EXPECT_FALSE(is_owned_child(pid));
}

}  // namespace
}  // namespace zazava::process
