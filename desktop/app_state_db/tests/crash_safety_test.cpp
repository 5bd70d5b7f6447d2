// A process killed at any moment leaves every document it had committed
// readable and intact: a writer process is SIGKILLed mid-run, repeatedly, and
// every save it reported as done must read back exactly.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/tests/crash_documents.h"
#include "desktop/sqlite/tests/temp_folder.h"

namespace zazava::app_state {
namespace {

using crash_test::crash_document;
using crash_test::crash_document_key;
using crash_test::crash_document_seq;

struct WriterRun {
  pid_t pid = -1;
  int output = -1;
};

WriterRun start_writer(const std::filesystem::path& database, std::uint64_t first_seq) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  const std::string first = std::to_string(first_seq);
  const std::string path = database.string();
  char* const argv[] = {const_cast<char*>(ZAZAVA_CRASH_WRITER), const_cast<char*>(path.c_str()),
                        const_cast<char*>(first.c_str()), nullptr};
  WriterRun run;
  EXPECT_EQ(::posix_spawn(&run.pid, ZAZAVA_CRASH_WRITER, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  run.output = pipe_fds[0];
  return run;
}

// Reads the sequence numbers the writer reports until `stop_after` arrived,
// then kills it; whatever it reported before dying counts as committed.
std::vector<std::uint64_t> run_and_kill(WriterRun run, std::size_t stop_after) {
  std::vector<std::uint64_t> committed;
  std::string pending;
  char buffer[4096];
  bool killed = false;
  while (true) {
    const ssize_t got = ::read(run.output, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      committed.push_back(std::stoull(pending.substr(0, newline)));
      pending.erase(0, newline + 1);
    }
    if (!killed && committed.size() >= stop_after) {
      ::kill(run.pid, SIGKILL);
      killed = true;
    }
  }
  int status = 0;
  ::waitpid(run.pid, &status, 0);
  ::close(run.output);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the writer stopped on its own, status " << status;
  return committed;
}

TEST(CrashSafetyTest, EveryCommittedDocumentSurvivesSigkill) {
  zazava::testing::TempFolder root;
  const auto database = root / "app-state.sqlite";
  std::mt19937 random(20240531);
  std::map<std::string, std::uint64_t> last_committed;  // key -> seq
  std::uint64_t next_seq = 0;

  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::size_t stop_after = 20 + random() % 200;
    const auto committed = run_and_kill(start_writer(database, next_seq), stop_after);
    ASSERT_GE(committed.size(), stop_after);
    for (std::uint64_t seq : committed)
      last_committed[crash_document_key(seq)] = seq;
    // A save may have committed after its last report: skip past it.
    next_seq = committed.back() + 2;

    auto pool = open_app_state_db(database);
    ASSERT_TRUE(pool) << pool.error();
    for (const auto& [key, seq] : last_committed) {
      const auto loaded = load_app_state_document_text(*pool, key);
      ASSERT_TRUE(loaded && *loaded) << key;
      const auto stored_seq = crash_document_seq(**loaded);
      ASSERT_TRUE(stored_seq) << key;
      // The stored one is the last reported or the one unreported save after it.
      EXPECT_TRUE(*stored_seq == seq || *stored_seq == committed.back() + 1)
          << key << " holds " << *stored_seq << ", committed " << seq;
      EXPECT_EQ(**loaded, crash_document(key, *stored_seq)) << key << " is torn";
    }
  }
}

}  // namespace
}  // namespace zazava::app_state
