// A thread's Vantor instructions carried by its turns' collaboration mode,
// on top of the agent's built-in instructions of the mode, fetched once per
// session through a helper thread that is unloaded afterwards; and the
// switched-off state completed after the next accepted turn. Against the
// real `codex app-server` and the fake supplier.

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "desktop/agent/threads/thread_start.h"
#include "desktop/agent/turns/tests/conversation_fixture.h"
#include "desktop/agent/turns/user_message.h"
#include "desktop/agent/turns/vantor_instructions.h"

namespace zazava::agent::testing {
namespace {

class CollaborationModeTest : public ConversationFixture {
 protected:
  std::string start_thread() {
    ThreadStartRequest request{"w1", fake_route(), std::nullopt, std::nullopt, std::nullopt};
    auto started = run(start_codex_thread(service_->threads(), std::move(request)));
    EXPECT_TRUE(started) << started.error();
    return started ? std::string(started->at("result").at("thread").at("id").as_string()) : "";
  }

  std::expected<boost::json::value, std::string> send_in_default_mode(
      const std::string& thread_id) {
    SendUserMessageRequest request;
    request.workspace_id = "w1";
    request.thread_id = thread_id;
    request.text = "hello";
    request.route = fake_route();
    request.collaboration_mode = boost::json::parse(
        R"({"mode": "default", "settings": {"model": "fake-model", "developer_instructions": null}})");
    return run(send_user_message_inner(service_->turns(), std::move(request)));
  }

  // The text of the model requests the supplier received since `from`.
  std::string supplier_text(std::size_t from) {
    std::string text;
    const auto requests = server_->requests();
    for (std::size_t i = from; i < requests.size(); ++i)
      text += boost::json::serialize(requests[i].at("body"));
    return text;
  }
};

TEST_F(CollaborationModeTest, VantorBlockOnTheBuiltInInstructionsAndTheHelperThreadIsUnloaded) {
  start(R"({"steps": [{"kind": "text", "text": "bonjour"}], "repeat_last": true})");
  auto settings = stores_->settings.current();
  settings.codex_vantor_instructions = "  Answer in French.  ";
  stores_->settings.replace(settings);
  const std::string thread_id = start_thread();
  stores_->model_instructions.lock()->entries.push_back({thread_id, true, 1});

  auto answer = send_in_default_mode(thread_id);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_FALSE(answer->as_object().contains("error")) << boost::json::serialize(*answer);
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 1; }));
  const std::string sent = supplier_text(0);
  EXPECT_NE(sent.find("<zazava_vantor_instructions>\\nAnswer in French.\\n"
                      "</zazava_vantor_instructions>"),
            std::string::npos);

  auto session = run(sessions_->resolve_session_profile_id("w1", fake_route())).value();
  {
    std::lock_guard lock(session->instructions_mutex);
    ASSERT_TRUE(session->instructions_cache.contains("default"));
    EXPECT_FALSE(session->instructions_cache.at("default").empty());
  }
  // The helper thread was started for the fetch and then let go: our
  // session no longer subscribes to it (an ephemeral thread cannot be
  // deleted).
  std::optional<std::string> helper;
  for (const auto& event : journal()) {
    if (message_method(event.message) != "thread/started") continue;
    const std::string started(event.message.at("params").at("thread").at("id").as_string());
    if (started != thread_id) helper = started;
  }
  ASSERT_TRUE(helper);
  auto again = run(send_session_request(session, "thread/unsubscribe",
                                        boost::json::object{{"threadId", *helper}}));
  ASSERT_TRUE(again);
  EXPECT_NE(again->at("result").at("status"), "unsubscribed") << "already unsubscribed";

  // Switched off: the next turn goes out without the block, from the cached
  // built-in text (no new helper), and the pending entry is then removed.
  stores_->model_instructions.lock()->entries.front().enabled = false;
  const std::size_t before = server_->requests().size();
  const std::size_t helpers_before = journal_count("thread/started");
  auto second = send_in_default_mode(thread_id);
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 2; }));
  // The history still holds the first turn's block; the new turn adds none.
  const auto requests = server_->requests();
  ASSERT_GT(requests.size(), before);
  const std::string last = boost::json::serialize(requests.back().at("body"));
  std::size_t blocks = 0;
  for (auto at = last.find("<zazava_vantor_instructions>"); at != std::string::npos;
       at = last.find("<zazava_vantor_instructions>", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 1u);
  EXPECT_EQ(journal_count("thread/started"), helpers_before);
  const auto store = stores_->model_instructions.copy();
  EXPECT_TRUE(store.entries.empty());
  EXPECT_EQ(store.revision, 1u);
  EXPECT_EQ(emitter_.count(kModelInstructionsUpdatedEvent), 1u);
}

TEST_F(CollaborationModeTest, VantorStateNeedsItsTextAndAnExplicitMode) {
  start(R"({"steps": [{"kind": "text", "text": "ok"}], "repeat_last": true})");
  const std::string thread_id = start_thread();
  stores_->model_instructions.lock()->entries.push_back({thread_id, true, 1});
  auto no_text = send_in_default_mode(thread_id);
  ASSERT_FALSE(no_text);
  EXPECT_EQ(no_text.error(),
            "Vantor instructions are empty; configure them in Codex prompt settings first");

  auto settings = stores_->settings.current();
  settings.codex_vantor_instructions = "Be brief.";
  stores_->settings.replace(settings);
  SendUserMessageRequest plain;
  plain.workspace_id = "w1";
  plain.thread_id = thread_id;
  plain.text = "hello";
  plain.route = fake_route();
  plain.collaboration_mode = boost::json::value(nullptr);
  auto no_mode = run(send_user_message_inner(service_->turns(), plain));
  ASSERT_TRUE(no_mode) << "a Symphony root gets the default mode: " << no_mode.error();
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 1; }));
  EXPECT_NE(supplier_text(0).find("Be brief."), std::string::npos);
  EXPECT_EQ(journal_count("turn/started", thread_id), 1u);
}

}  // namespace
}  // namespace zazava::agent::testing
