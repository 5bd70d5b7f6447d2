// A running turn steered and interrupted, approvals answered (and answers
// refused that name the wrong request, thread or workspace), a thread
// resumed on a fresh agent after its session was closed, a thread resolved
// for import from its rollout, and bad input refused without changing
// anything; against the real `codex app-server` and the fake supplier.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include <boost/json/serialize.hpp>

#include "common/util/clock.h"
#include "desktop/agent/threads/thread_history_pages.h"
#include "desktop/agent/threads/thread_import.h"
#include "desktop/agent/threads/thread_resume.h"
#include "desktop/agent/threads/thread_start.h"
#include "desktop/agent/turns/tests/conversation_fixture.h"
#include "desktop/agent/turns/turn_controls.h"
#include "desktop/agent/turns/user_message.h"
#include "desktop/app_state_db/thread_route_columns.h"

namespace zazava::agent::testing {
namespace {

class ConversationTurnsTest : public ConversationFixture {
 protected:
  std::string start_thread(std::string workspace_id = "w1",
                           std::optional<std::string> access_mode = std::nullopt) {
    ThreadStartRequest request{std::move(workspace_id), fake_route(), std::move(access_mode),
                               std::nullopt, std::nullopt};
    auto started = run(start_codex_thread(service_->threads(), std::move(request)));
    EXPECT_TRUE(started) << started.error();
    if (!started) return {};
    return std::string(started->at("result").at("thread").at("id").as_string());
  }

  SendUserMessageRequest message(const std::string& thread_id, std::string text) {
    SendUserMessageRequest request;
    request.workspace_id = "w1";
    request.thread_id = thread_id;
    request.text = std::move(text);
    request.route = fake_route();
    return request;
  }

  std::expected<boost::json::value, std::string> send(SendUserMessageRequest request) {
    return run(send_user_message_inner(service_->turns(), std::move(request)));
  }

  std::string turn_id_of(const boost::json::value& answer) {
    return std::string(answer.at("result").at("turn").at("id").as_string());
  }

  // The status of the last turn/completed of a thread.
  std::optional<std::string> completed_status(const std::string& thread_id) {
    std::optional<std::string> status;
    for (const auto& event : journal()) {
      if (message_method(event.message) != "turn/completed") continue;
      if (notification_thread_id(event.message) != thread_id) continue;
      status = std::string(event.message.at("params").at("turn").at("status").as_string());
    }
    return status;
  }

  std::optional<boost::json::value> pending_approval(const std::string& thread_id) {
    for (const auto& event : journal()) {
      if (!message_method(event.message).ends_with("requestApproval")) continue;
      if (notification_thread_id(event.message) == thread_id) return event.message;
    }
    return std::nullopt;
  }
};

TEST_F(ConversationTurnsTest, SteerARunningTurnThenInterruptIt) {
  start(R"({"steps": [{"kind": "hang"}], "repeat_last": true})");
  const std::string thread_id = start_thread();
  auto answer = send(message(thread_id, "take your time"));
  ASSERT_TRUE(answer) << answer.error();
  const std::string turn_id = turn_id_of(*answer);
  ASSERT_TRUE(eventually([&] { return server_->requests().size() >= 1; }));
  EXPECT_TRUE(active_turns_->contains("w1", thread_id));

  // A second message while the turn runs is refused by the active-turn set.
  auto second = send(message(thread_id, "and another"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "turn_active");
  EXPECT_FALSE(service_->capacity_retry().contains("w1", thread_id))
      << "a refused turn withdraws its capacity-retry registration";

  TurnSteerRequest steer{
      "w1",         thread_id,          turn_id, "also mention the weather", std::nullopt,
      fake_route(), std::string("main")};
  auto steered = run(turn_steer(service_->turns(), steer));
  ASSERT_TRUE(steered) << steered.error();
  EXPECT_FALSE(steered->as_object().contains("error")) << boost::json::serialize(*steered);
  TurnSteerRequest wrong_turn = steer;
  wrong_turn.turn_id = "not-the-running-turn";
  auto refused = run(turn_steer(service_->turns(), wrong_turn));
  ASSERT_TRUE(refused) << "the agent's refusal is an answer, not a failure";
  EXPECT_TRUE(refused->as_object().contains("error"));

  auto interrupted = run(turn_interrupt(service_->turns(), "w1", thread_id, turn_id, fake_route()));
  ASSERT_TRUE(interrupted) << interrupted.error();
  ASSERT_TRUE(eventually([&] { return completed_status(thread_id).has_value(); }));
  EXPECT_EQ(completed_status(thread_id), "interrupted");
  EXPECT_TRUE(eventually([&] { return !active_turns_->contains("w1", thread_id); }));
}

TEST_F(ConversationTurnsTest, PhoneInterruptAndTheGatewayRoutesUpstreamCancellation) {
  std::mutex mutex;
  std::vector<boost::json::object> cancellations;
  workspace_services_.account_gateway_rpc =
      [&](std::string method, boost::json::object params) -> workspaces::Task<boost::json::value> {
    std::lock_guard lock(mutex);
    EXPECT_EQ(method, "gateway/activeRequest/cancel");
    cancellations.push_back(std::move(params));
    co_return std::unexpected(std::string("codex_account_gateway_rpc_failed: HTTP 502"));
  };
  start(R"({"steps": [{"kind": "hang"}], "repeat_last": true})");
  const std::string thread_id = start_thread();

  // The phone is answered at once; the interrupt follows in the background.
  auto first = send(message(thread_id, "first"));
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(eventually([&] { return server_->requests().size() >= 1; }));
  auto phoned =
      run(interrupt_turn_for_phone(service_->turns(), "w1", thread_id, turn_id_of(*first)));
  ASSERT_TRUE(phoned) << phoned.error();
  EXPECT_EQ(*phoned, (boost::json::value{{"ok", true}, {"turnId", turn_id_of(*first)}}));
  ASSERT_TRUE(eventually([&] { return completed_status(thread_id) == "interrupted"; }));
  EXPECT_TRUE(eventually([&] { return !active_turns_->contains("w1", thread_id); }));
  auto unknown_thread = run(interrupt_turn_for_phone(service_->turns(), "missing", thread_id, "t"));
  ASSERT_FALSE(unknown_thread);
  EXPECT_EQ(unknown_thread.error(), "workspace not found");

  // The thread now runs on the account gateway's route (its session stays
  // the one already running): the interrupt also asks the gateway to cancel
  // the thread's upstream requests, and the gateway's failure is only logged.
  auto second = send(message(thread_id, "second"));
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(eventually([&] { return server_->requests().size() >= 2; }));
  const RouteRequest gateway{"fake", "managed-codex-account-gateway", {}, {}};
  auto gateway_key = run(sessions_->session_key_for("w1", gateway));
  ASSERT_TRUE(gateway_key) << gateway_key.error();
  const auto running = sessions_->registry().snapshot();
  ASSERT_EQ(running.size(), 1u);
  sessions_->registry().insert(*gateway_key, running.front().second);
  stores_->thread_routes.lock()->routes = {
      {thread_id, "w1", "fake", "managed-codex-account-gateway", {}, {}, {}, {}, {}, 1}};
  stores_->account_gateway.lock()->api_key_id = "key-1";
  const std::uint64_t before = now_ms();
  auto interrupted =
      run(turn_interrupt(service_->turns(), "w1", thread_id, turn_id_of(*second), fake_route()));
  ASSERT_TRUE(interrupted) << interrupted.error();
  EXPECT_FALSE(interrupted->as_object().contains("error")) << boost::json::serialize(*interrupted);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(cancellations.size(), 1u);
    EXPECT_EQ(cancellations[0].at("apiKeyId"), "key-1");
    EXPECT_EQ(cancellations[0].at("conversationId"), thread_id.c_str());
    EXPECT_GE(cancellations[0].at("startedBeforeMs").to_number<std::uint64_t>(), before);
  }
  EXPECT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 2; }));
  sessions_->registry().remove_if_same(*gateway_key, running.front().second);
}

TEST_F(ConversationTurnsTest, ApprovalsAreAcceptedOrDeclinedAndStrayAnswersRefused) {
  start(R"({"steps": [
    {"kind": "shell", "command": "echo yes > accepted.txt", "sandbox_permissions": "require_escalated",
     "justification": "write a file"},
    {"kind": "text", "text": "done"},
    {"kind": "shell", "command": "echo no > declined.txt", "sandbox_permissions": "require_escalated",
     "justification": "write another file"},
    {"kind": "text", "text": "skipped"}]})");
  const std::string thread_id = start_thread();
  const std::string other_thread = start_thread("w2");
  ASSERT_TRUE(send(message(thread_id, "write the file")));
  ASSERT_TRUE(eventually([&] { return pending_approval(thread_id).has_value(); }));
  const boost::json::value id = pending_approval(thread_id)->at("id");
  const boost::json::value accept = boost::json::object{{"decision", "accept"}};

  // Answers that name no pending request of that thread are refused, and
  // leave the request pending.
  auto unknown = run(respond_to_server_request(service_->turns(), "w1", boost::json::value(999999),
                                               accept, thread_id, fake_route()));
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("no pending server request"), std::string::npos);
  auto wrong_thread = run(
      respond_to_server_request(service_->turns(), "w1", id, accept, other_thread, fake_route()));
  ASSERT_FALSE(wrong_thread);
  auto other_workspace =
      run(respond_to_server_request(service_->turns(), "w2", id, accept, thread_id, fake_route()));
  ASSERT_FALSE(other_workspace) << "w2's session has no such request";
  EXPECT_FALSE(std::filesystem::exists(workspace_dir_.path() / "accepted.txt"));

  auto answered =
      run(respond_to_server_request(service_->turns(), "w1", id, accept, thread_id, fake_route()));
  ASSERT_TRUE(answered) << answered.error();
  ASSERT_TRUE(eventually([&] { return completed_status(thread_id) == "completed"; }));
  EXPECT_TRUE(std::filesystem::exists(workspace_dir_.path() / "accepted.txt"));

  // The next turn's command is declined and does not run.
  ASSERT_TRUE(send(message(thread_id, "write another")));
  boost::json::value second_id;
  ASSERT_TRUE(eventually([&] {
    for (const auto& event : journal()) {
      if (message_method(event.message).ends_with("requestApproval") &&
          event.message.at("id") != id) {
        second_id = event.message.at("id");
        return true;
      }
    }
    return false;
  }));
  auto declined = run(respond_to_server_request(service_->turns(), "w1", second_id,
                                                boost::json::object{{"decision", "decline"}},
                                                std::nullopt, fake_route()));
  ASSERT_TRUE(declined) << declined.error();
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 2; }));
  EXPECT_FALSE(std::filesystem::exists(workspace_dir_.path() / "declined.txt"));
}

TEST_F(ConversationTurnsTest, ResumeAfterTheSessionWasClosedImportFromTheRollout) {
  start(R"({"steps": [{"kind": "text", "text": "first answer"}], "repeat_last": true})");
  const std::string thread_id = start_thread("w1", "read-only");
  ASSERT_TRUE(send(message(thread_id, "remember this")));
  ASSERT_TRUE(eventually([&] { return completed_status(thread_id) == "completed"; }));

  // The agent program ends; the next resume starts a new one.
  for (auto& [key, session] : sessions_->registry().snapshot()) {
    ASSERT_TRUE(run(close_app_server_session(session)));
    sessions_->registry().remove_if_same(key, session);
  }
  ThreadResumeRequest resume{"w1", thread_id, fake_route(), std::nullopt, std::nullopt};
  auto resumed = run(resume_thread(service_->threads(), resume));
  ASSERT_TRUE(resumed) << resumed.error();
  const auto& result = resumed->at("result").as_object();
  EXPECT_EQ(result.at("thread").at("id"), thread_id.c_str());
  EXPECT_EQ(result.at("thread").at("accessMode"), "read-only") << "the stored mode is kept";
  EXPECT_EQ(result.at("cwd"), workspace_dir_.path().c_str());
  EXPECT_EQ(result.at("initialTurnsPage").at("data").as_array().size(), 1u);
  ASSERT_TRUE(send(message(thread_id, "still there?")));
  EXPECT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 2; }));

  // An empty access mode does not widen the read-only thread.
  ThreadResumeRequest blank_mode = resume;
  blank_mode.access_mode = "  ";
  auto again = run(resume_thread(service_->threads(), blank_mode));
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->at("result").at("thread").at("accessMode"), "read-only");

  // Import: the thread described from the agent and its rollout.
  auto described = run(resolve_thread_import(service_->threads(), "  " + thread_id + " ", {}));
  ASSERT_TRUE(described) << described.error();
  EXPECT_EQ(described->thread_id, thread_id);
  EXPECT_EQ(described->cwd, workspace_dir_.path().string());
  EXPECT_EQ(described->existing_workspace_id, "w1");
  EXPECT_FALSE(described->already_imported);
  EXPECT_EQ(described->lookup_profile_id, "__default__");
  ASSERT_TRUE(described->path);
  EXPECT_TRUE(std::filesystem::exists(*described->path));
  EXPECT_EQ(described->forked_from_id, std::nullopt);
  auto blank = run(resolve_thread_import(service_->threads(), " ", {}));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "thread id is required");
}

TEST_F(ConversationTurnsTest, BadInputGetsItsErrorAndChangesNothing) {
  start(R"({"steps": [{"kind": "text", "text": "ok"}], "repeat_last": true})");
  const std::string thread_id = start_thread();

  // A blank thread id stops the send before any agent request.
  auto blank = send(message("  ", "hello"));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "thread_id 不能为空");
  EXPECT_EQ(journal_count("turn/started"), 0u);

  // An unknown thread: the agent's refusal is the answer; nothing is kept.
  SendUserMessageRequest unknown = message("00000000-0000-0000-0000-000000000000", "hello");
  unknown.model = "fake-model";
  unknown.model_override_explicit = true;
  auto refused = send(unknown);
  ASSERT_TRUE(refused) << refused.error();
  ASSERT_TRUE(refused->as_object().contains("error"));
  EXPECT_FALSE(service_->capacity_retry().contains("w1", unknown.thread_id));
  EXPECT_FALSE(active_turns_->contains("w1", unknown.thread_id));
  auto route = app_state::load_workspace_thread_runtime_route(stores_->app_state_db, "w1",
                                                              unknown.thread_id);
  ASSERT_TRUE(route);
  EXPECT_FALSE(*route) << "no runtime preference is stored for a refused turn";
  EXPECT_EQ(journal_count("zazava/desktop/ingress"), 0u);

  ThreadResumeRequest resume{"w1", unknown.thread_id, fake_route(), std::nullopt, std::nullopt};
  auto not_resumed = run(resume_thread(service_->threads(), resume));
  ASSERT_FALSE(not_resumed);
  auto status =
      run(read_thread_runtime_status(service_->threads(), "w1", unknown.thread_id, fake_route()));
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->as_object().contains("error"));

  // A thread of another workspace: that workspace's agent does not know it;
  // its refusal is the answer and no turn, route or ingress is kept there.
  SendUserMessageRequest elsewhere = message(thread_id, "hello from elsewhere");
  elsewhere.workspace_id = "w2";
  elsewhere.model = "fake-model";
  elsewhere.model_override_explicit = true;
  auto foreign = send(elsewhere);
  ASSERT_TRUE(foreign) << foreign.error();
  EXPECT_EQ(foreign->at("error").at("message"), ("thread not found: " + thread_id).c_str());
  for (const auto& event : journal("w2")) {
    const auto method = message_method(event.message);
    EXPECT_TRUE(method != "turn/started" && method != "zazava/desktop/ingress") << method;
  }
  EXPECT_FALSE(service_->capacity_retry().contains("w2", thread_id));
  auto foreign_route =
      app_state::load_workspace_thread_runtime_route(stores_->app_state_db, "w2", thread_id);
  ASSERT_TRUE(foreign_route);
  EXPECT_FALSE(*foreign_route);

  // An unregistered workspace and an empty search term.
  auto no_workspace = send([&] {
    auto request = message(thread_id, "hello");
    request.workspace_id = "missing";
    return request;
  }());
  ASSERT_FALSE(no_workspace);
  EXPECT_EQ(no_workspace.error(), "workspace not found");
  auto no_term = run(search_thread_occurrences(service_->threads(), "w1", thread_id, {},
                                               {" \t ", std::nullopt, std::nullopt}));
  ASSERT_FALSE(no_term);
  EXPECT_EQ(no_term.error(), "thread history search term is required");
}

}  // namespace
}  // namespace zazava::agent::testing
