// Threads and turns against the real `codex app-server` and the fake model
// supplier: a thread started, a message sent and streamed to the end, the
// thread listed, read, paged, searched, renamed, compacted, archived and
// unsubscribed.

#include <gtest/gtest.h>

#include <algorithm>

#include <boost/json/serialize.hpp>

#include "desktop/agent/threads/thread_actions.h"
#include "desktop/agent/threads/thread_history_pages.h"
#include "desktop/agent/threads/thread_listing.h"
#include "desktop/agent/threads/thread_names.h"
#include "desktop/agent/threads/thread_start.h"
#include "desktop/agent/turns/tests/conversation_fixture.h"
#include "desktop/agent/turns/user_message.h"
#include "desktop/app_state_db/thread_route_columns.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent::testing {

asio::awaitable<std::expected<void, std::string>> ConversationFixture::persist_title(
    std::string workspace_id, std::string thread_id, std::string title) {
  co_return co_await persist_thread_name(service_->threads(), std::move(workspace_id),
                                         std::move(thread_id), std::move(title));
}

namespace {

class ConversationFlowTest : public ConversationFixture {
 protected:
  std::string start_thread(std::optional<std::string> access_mode = std::nullopt) {
    ThreadStartRequest request{"w1", fake_route(), std::move(access_mode), std::nullopt,
                               std::nullopt};
    auto started = run(start_codex_thread(service_->threads(), std::move(request)));
    EXPECT_TRUE(started) << started.error();
    if (!started) return {};
    last_start_ = *started;
    return std::string(started->at("result").at("thread").at("id").as_string());
  }

  std::expected<boost::json::value, std::string> send(const std::string& thread_id,
                                                      std::string text) {
    SendUserMessageRequest request;
    request.workspace_id = "w1";
    request.thread_id = thread_id;
    request.text = std::move(text);
    request.route = fake_route();
    request.ingress_source = "desktop";
    request.window_label = "main";
    return run(send_user_message_inner(service_->turns(), std::move(request)));
  }

  boost::json::value last_start_;
};

TEST_F(ConversationFlowTest, StartSendStreamListReadPageRenameCompactArchiveUnsubscribe) {
  start(R"({"steps": [{"kind": "deltas", "deltas": ["Hel", "lo ", "world"]}],
            "repeat_last": true})");
  const std::string thread_id = start_thread("read-only");
  ASSERT_FALSE(thread_id.empty());

  // The start's answer carries the effective runtime and the stored thread.
  const auto& result = last_start_.at("result").as_object();
  EXPECT_EQ(result.at("model"), "fake-model");
  EXPECT_EQ(result.at("modelProvider"), "fake");
  EXPECT_EQ(result.at("cwd"), workspace_dir_.path().c_str());
  EXPECT_EQ(result.at("thread").at("accessMode"), "read-only");
  EXPECT_EQ(result.at("thread").at("historyMode"), "paginated");
  auto stored_route =
      app_state::load_workspace_thread_runtime_route(stores_->app_state_db, "w1", thread_id);
  ASSERT_TRUE(stored_route && *stored_route);
  EXPECT_EQ((*stored_route)->route_provider_id, "fake");
  EXPECT_EQ((*stored_route)->route_supplier_id, "local");
  auto root = symphony::load_symphony_store(stores_->symphony_db);
  ASSERT_TRUE(root);
  ASSERT_NE(root->find_root("w1", thread_id), nullptr);
  EXPECT_EQ(root->find_root("w1", thread_id)->title, symphony::kPlaceholderRootTitle);

  auto answer = send(thread_id, "  Say   hello\nplease ");
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(answer->at("result").at("turn").at("id").is_string());
  {
    // The accepted turn start went to the turn telemetry.
    const auto starts = turn_starts_.copy();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].workspace_id, "w1");
    EXPECT_EQ(starts[0].thread_id, thread_id);
    EXPECT_EQ(starts[0].turn_id, answer->at("result").at("turn").at("id").as_string().c_str());
    EXPECT_EQ(starts[0].provider_id, "fake");
  }
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 1; }));
  std::string streamed;
  for (const auto& event : journal()) {
    if (message_method(event.message) == "item/agentMessage/delta")
      streamed += json_str_field(event.message.at("params"), "delta");
  }
  EXPECT_EQ(streamed, "Hello world");
  EXPECT_EQ(journal_count("zazava/desktop/ingress", thread_id), 1u);
  EXPECT_FALSE(active_turns_->contains("w1", thread_id)) << "the turn's end clears its claim";
  EXPECT_TRUE(service_->capacity_retry().contains("w1", thread_id));
  EXPECT_EQ(service_->thread_windows().find(thread_id)->window_label, "main");
  // The read-only thread's turn went out with a read-only sandbox.
  const auto requests = server_->requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(boost::json::serialize(requests.front()).find("`sandbox_mode` is `read-only`"),
            std::string::npos);
  // The root took its title from the message.
  root = symphony::load_symphony_store(stores_->symphony_db);
  EXPECT_EQ(root->find_root("w1", thread_id)->title, "Say hello please");

  // Listing: the thread of the workspace's folder, with its counts.
  auto listing = run(list_threads(service_->threads(), "w1", std::nullopt, std::nullopt));
  ASSERT_TRUE(listing) << listing.error();
  const auto& data = listing->at("result").at("data").as_array();
  auto listed = std::find_if(data.begin(), data.end(),
                             [&](const auto& e) { return e.at("id") == thread_id.c_str(); });
  ASSERT_NE(listed, data.end());
  EXPECT_EQ(listed->at("forkMetadataLoaded"), true);
  EXPECT_EQ(listed->at("imported"), true);
  EXPECT_EQ(listed->at("messageCount"), 2);
  EXPECT_EQ(listed->at("providerId"), "fake");

  // Read and history pages on the thread's session.
  auto status = run(read_thread_runtime_status(service_->threads(), "w1", thread_id, {}));
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->at("result").at("thread").at("status").at("type"), "idle");
  auto turns = run(list_thread_turns(service_->threads(), "w1", thread_id, {}, {}));
  ASSERT_TRUE(turns) << turns.error();
  EXPECT_EQ(turns->at("result").at("data").as_array().size(), 1u);
  const std::string turn_id(turns->at("result").at("data").at(0).at("id").as_string());
  ItemPageRequest items_page;
  items_page.turn_id = turn_id;
  auto items = run(list_thread_items(service_->threads(), "w1", thread_id, {}, items_page));
  ASSERT_TRUE(items) << items.error();
  EXPECT_GE(items->at("result").at("data").as_array().size(), 2u);
  auto found = run(search_thread_occurrences(service_->threads(), "w1", thread_id, {},
                                             {" world ", std::nullopt, std::nullopt}));
  ASSERT_TRUE(found) << found.error();
  auto bad_sort = run(list_thread_turns(service_->threads(), "w1", thread_id, {},
                                        {std::nullopt, std::nullopt, " Descending ", {}}));
  ASSERT_FALSE(bad_sort);
  EXPECT_EQ(bad_sort.error(), "invalid thread history sort direction: descending");

  // Rename: the agent first, then the index row and the memory copies.
  auto renamed = run(rename_codex_thread(service_->threads(), "w1", thread_id, "  Greeting  ", {}));
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(*renamed, "Greeting");
  auto row = app_state::load_thread_index_record(stores_->app_state_db, thread_id);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->name, "Greeting");
  auto blank = run(rename_codex_thread(service_->threads(), "w1", thread_id, " \t\u3000 ", {}));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "thread 标题不能为空");
  row = app_state::load_thread_index_record(stores_->app_state_db, thread_id);
  EXPECT_EQ((*row)->name, "Greeting") << "a refused rename stores nothing";

  auto compacted = run(compact_thread(service_->threads(), "w1", thread_id, {}));
  ASSERT_TRUE(compacted) << compacted.error();
  EXPECT_FALSE(compacted->as_object().contains("error")) << boost::json::serialize(*compacted);
  // The agent compacts in a turn of its own.
  ASSERT_TRUE(eventually([&] { return journal_count("turn/completed", thread_id) == 2; }));
  const auto events = journal();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const AppServerEvent& event) {
    return message_method(event.message) == "item/completed" &&
           json_str_field(event.message.at("params").at("item"), "type") == "contextCompaction";
  }));

  auto archived = run(archive_thread(service_->threads(), "w1", thread_id, {}));
  ASSERT_TRUE(archived) << archived.error();
  root = symphony::load_symphony_store(stores_->symphony_db);
  EXPECT_TRUE(root->find_root("w1", thread_id)->archived_at_ms.has_value());

  auto unsubscribed = run(unsubscribe_thread(service_->threads(), "w1", thread_id, fake_route()));
  ASSERT_TRUE(unsubscribed) << unsubscribed.error();
  auto not_connected = run(unsubscribe_thread(service_->threads(), "w2", thread_id, fake_route()));
  ASSERT_FALSE(not_connected);
  EXPECT_EQ(not_connected.error(), "workspace/profile not connected");
  auto unknown = run(unsubscribe_thread(service_->threads(), "nope", thread_id, fake_route()));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "workspace not found");
}

}  // namespace
}  // namespace zazava::agent::testing
