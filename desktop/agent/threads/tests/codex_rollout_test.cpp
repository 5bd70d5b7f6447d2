// Rollout readers and thread-list assembly on rollout files that the real
// agent wrote in this test.

#include <gtest/gtest.h>

#include <cstdlib>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "desktop/agent/session/app_server_launch.h"
#include "desktop/agent/session/tests/session_test_support.h"
#include "desktop/agent/threads/rollout_readers.h"
#include "desktop/agent/threads/thread_list_assembly.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

namespace fx = zazava::testing;
using testing::eventually;

class CodexRolloutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codex_ = fx::find_codex_program();
    if (!codex_) GTEST_SKIP() << "the pinned codex program is not installed (scripts/setup)";
    server_ = std::make_unique<fx::FakeResponsesServer>(boost::json::parse(R"({"steps": [
        {"kind": "text", "text": "answer one"},
        {"kind": "text", "text": "answer two"},
        {"kind": "text", "text": "other answer"},
        {"kind": "text", "text": "fork answer"}]})"),
                                                        "tok");
    fx::write_fake_codex_config(codex_home_.path(), *server_);
    ::setenv("CODEX_HOME", codex_home_.path().c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("FAKE_MODEL_TOKEN", "tok", 1);

    LaunchInputs inputs;
    inputs.sink = [this](AppServerEvent event) {
      std::lock_guard lock(mutex_);
      methods_.emplace_back(message_method(event.message));
    };
    inputs.workspace.id = "w1";
    inputs.workspace.name = "w1";
    inputs.workspace.path = workspace_.path().string();
    inputs.workspace.codex_bin = codex_->string();
    inputs.client_version = "0.1.0";
    inputs.profile.id = "__default__";
    auto session = runtime_.run(spawn_app_server_session(std::move(inputs)));
    ASSERT_TRUE(session) << session.error();
    session_ = *session;
  }

  void TearDown() override {
    if (session_) runtime_.run(close_app_server_session(session_));
  }

  boost::json::value request(std::string method, boost::json::value params) {
    auto reply = runtime_.run(send_session_request(session_, std::move(method), std::move(params)));
    EXPECT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->as_object().contains("result")) << boost::json::serialize(*reply);
    return reply ? *reply : boost::json::value();
  }

  std::size_t completed_turns() {
    std::lock_guard lock(mutex_);
    return std::count(methods_.begin(), methods_.end(), "turn/completed");
  }

  void turn(const std::string& thread_id, const char* text) {
    const std::size_t before = completed_turns();
    boost::json::object params{{"threadId", thread_id},
                               {"input", boost::json::array{{{"type", "text"}, {"text", text}}}}};
    auto reply = runtime_.run(
        send_app_server_request(session_, "turn/start", params, TurnStartRouteContext{}));
    ASSERT_TRUE(reply) << reply.error();
    ASSERT_TRUE(eventually([&] { return completed_turns() > before; }));
  }

  std::string start_thread() {
    auto reply = request("thread/start", boost::json::object{{"cwd", workspace_.path().string()},
                                                             {"approvalPolicy", "never"}});
    return std::string(reply.at("result").at("thread").at("id").as_string());
  }

  std::optional<std::filesystem::path> codex_;
  fx::TempDir codex_home_{"codex-home"};
  fx::TempDir home_{"home"};
  fx::TempDir workspace_{"workspace"};
  std::unique_ptr<fx::FakeResponsesServer> server_;
  // The sink's storage is declared before the runtime so that it outlives
  // the runtime's threads, which may still deliver events while stopping.
  std::mutex mutex_;
  std::vector<std::string> methods_;
  testing::Runtime runtime_;
  SessionPtr session_;
};

TEST_F(CodexRolloutTest, SummariesForksAndTheAssembledListComeFromTheAgentsOwnFiles) {
  const std::string main_thread = start_thread();
  turn(main_thread, "first question");
  turn(main_thread, "second question");
  const std::string other_thread = start_thread();
  turn(other_thread, "other question");
  auto forked = request("thread/fork", boost::json::object{{"threadId", main_thread}});
  const std::string fork_thread(forked.at("result").at("thread").at("id").as_string());
  turn(fork_thread, "fork question");

  auto list = request("thread/list", boost::json::object{});
  std::map<std::string, std::string> paths;
  for (const auto& entry : list.at("result").at("data").as_array()) {
    paths[std::string(entry.at("id").as_string())] = std::string(entry.at("path").as_string());
  }
  ASSERT_TRUE(paths.contains(main_thread) && paths.contains(fork_thread) &&
              paths.contains(other_thread));

  auto summary = summarize_rollout_messages(paths[main_thread]);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->message_count, 4u);
  EXPECT_EQ(summary->user_message_count, 2u);
  EXPECT_EQ(summary->last_message_preview, "answer two");
  EXPECT_EQ(summary->last_message_role, "assistant");

  EXPECT_EQ(read_rollout_forked_from_id(paths[fork_thread]).value_or(std::nullopt),
            std::optional<std::string>(main_thread));
  EXPECT_EQ(read_rollout_forked_from_id(paths[main_thread]).value_or(std::nullopt),
            std::optional<std::string>());
  auto fork_metadata = read_rollout_fork_metadata(paths[fork_thread]);
  EXPECT_TRUE(fork_metadata.loaded);

  // The workspace removed the other thread and remembers one the agent does
  // not list.
  std::vector<WorkspaceThreadView> views(3);
  views[0].thread_id = main_thread;
  views[0].state = "active";
  views[0].route_provider_id = "fake";
  views[1].thread_id = other_thread;
  views[1].state = "removed";
  views[2].thread_id = "remembered-elsewhere";
  views[2].state = "active";
  views[2].preview = "old";
  views[2].membership_updated_at_ms = 1;
  assemble_thread_list(list, views, ThreadSymphonyInfo{}, "w1");
  attach_rollout_message_summaries(list);

  std::map<std::string, boost::json::object> entries;
  std::vector<std::string> order;
  for (const auto& entry : list.at("result").at("data").as_array()) {
    order.emplace_back(entry.at("id").as_string());
    entries[order.back()] = entry.as_object();
  }
  EXPECT_FALSE(entries.contains(other_thread));
  EXPECT_EQ(order.back(), "remembered-elsewhere") << "oldest last";
  EXPECT_EQ(entries[main_thread].at("providerId"), "fake");
  EXPECT_EQ(entries[main_thread].at("imported"), true);
  EXPECT_EQ(entries[main_thread].at("messageCount"), 4);
  EXPECT_EQ(entries[main_thread].at("lastMessagePreview"), "answer two");
  EXPECT_EQ(entries[fork_thread].at("imported"), false);
  EXPECT_EQ(entries[fork_thread].at("lastMessagePreview"), "fork answer");
  EXPECT_TRUE(entries["remembered-elsewhere"].at("messageCount").is_null());
}

}  // namespace
}  // namespace zazava::agent
