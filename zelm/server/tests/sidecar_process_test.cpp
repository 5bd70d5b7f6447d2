#include "zelm/server/tests/zelm_process.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <filesystem>

namespace zelm::server {
namespace {

using namespace std::chrono_literals;
using namespace testing;

class SidecarProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zelm-sidecar-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    port_ = free_port();
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  std::map<std::string, std::string> sidecar_env(const std::string& parent_pid) {
    return sidecar_environment("admin-token-1", port_, parent_pid, dir_.string());
  }

  std::string log_path() const { return (dir_ / "zelm.log").string(); }

  std::filesystem::path dir_;
  unsigned short port_ = 0;
  std::vector<pid_t> children_;
};

TEST_F(SidecarProcessTest, StartedLikeTheDesktopItAnswersHealthAndStopsOnSigterm) {
  const pid_t zelm = spawn({zelm_program()}, sidecar_env(std::to_string(::getpid())), log_path());
  children_.push_back(zelm);
  const auto answer = wait_for_health(port_, 10s);
  ASSERT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << read_file_text(log_path());
  EXPECT_NE(answer.find(R"("status":"healthy")"), std::string::npos);
  ::kill(zelm, SIGTERM);
  EXPECT_EQ(wait_exit(zelm, 10s), 0) << read_file_text(log_path());
  children_.clear();
  const auto log = read_file_text(log_path());
  EXPECT_NE(log.find("Zazava sidecar mode detected from ZAZAVA_ADMIN_TOKEN"), std::string::npos);
  EXPECT_NE(log.find("Zazava parent watchdog enabled parent_pid="), std::string::npos);
  EXPECT_EQ(log.find("admin-token-1"), std::string::npos);  // the token is never logged
}

// The real parent is a shell that starts zelm and is then killed; zelm must
// notice within about two seconds and stop with status 0. This test process
// becomes the subreaper, so the orphaned zelm is still its to wait for.
TEST_F(SidecarProcessTest, ExitsSoonAfterItsParentDies) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  auto env = sidecar_env("");
  env["ZELM"] = zelm_program();
  const std::string pid_file = (dir_ / "zelm.pid").string();
  const std::string script =
      "ZAZAVA_ZELM_PARENT_PID=$$ \"$ZELM\" & echo $! > '" + pid_file + "'; wait";
  const pid_t shell = spawn({"/bin/sh", "-c", script}, env, log_path());
  children_.push_back(shell);
  ASSERT_NE(wait_for_health(port_, 10s).find("200 OK"), std::string::npos)
      << read_file_text(log_path());
  const pid_t zelm = std::stoi(read_file_text(pid_file));
  children_.push_back(zelm);

  ::kill(shell, SIGKILL);
  ::waitpid(shell, nullptr, 0);
  const auto killed_at = std::chrono::steady_clock::now();
  const auto status = wait_exit(zelm, 20s);
  const auto took = std::chrono::steady_clock::now() - killed_at;
  ASSERT_TRUE(status) << read_file_text(log_path());
  EXPECT_EQ(*status, 0);
  // One check every 2 s; the margin is for a loaded machine.
  EXPECT_LT(took, 6s);
  EXPECT_NE(read_file_text(log_path()).find("Zazava parent process is gone; stopping Zelm sidecar"),
            std::string::npos);
  children_.clear();
}

TEST_F(SidecarProcessTest, StandaloneWithoutAnySourceFailsWithStatusOne) {
  const pid_t zelm = spawn({zelm_program()}, {{"HOME", dir_.string()}}, log_path());
  children_.push_back(zelm);
  EXPECT_EQ(wait_exit(zelm, 10s), 1);
  children_.clear();
  EXPECT_NE(
      read_file_text(log_path())
          .find("Error: Configuration error: Failed to load configuration from file (Configuration "
                "error: Failed to read config file: "),
      std::string::npos)
      << read_file_text(log_path());
}

}  // namespace
}  // namespace zelm::server
