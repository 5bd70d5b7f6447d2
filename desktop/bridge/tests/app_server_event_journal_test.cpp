#include "desktop/bridge/app_server_event_journal.h"

#include "desktop/bridge/app_server_event_path.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/json/parse.hpp>

namespace zazava::bridge {
namespace {

AppServerEvent event(std::string workspace, std::string profile, std::string_view message) {
  return AppServerEvent{std::move(workspace), std::move(profile), "attached::tab::1",
                        std::nullopt,         std::nullopt,       boost::json::parse(message)};
}
AppServerEvent thread_event(std::string_view thread) {
  return event("w", "p",
               std::string(R"({"method":"turn/started","params":{"threadId":")") +
                   std::string(thread) + "\"}}");
}
AppServerEventJournalQuery query(std::optional<std::uint64_t> after = std::nullopt) {
  AppServerEventJournalQuery q;
  q.workspace_id = "w";
  q.profile_id = "p";
  q.after_seq = after;
  return q;
}

TEST(AppServerEventJournal, EmptyAndCaughtUpReadsGiveNoCursor) {
  AppServerEventJournal journal;
  EXPECT_TRUE(journal.read(query()).events.empty());
  EXPECT_EQ(journal.read(query()).latest_seq, std::nullopt);
  EXPECT_EQ(journal.cursor().latest_seq, std::nullopt);
  const auto stamped = journal.append(thread_event("t"));
  EXPECT_EQ(stamped.seq, 1u);
  EXPECT_GT(stamped.emitted_at_ms.value_or(0), 0u);
  EXPECT_EQ(journal.read(query(1)).events.size(), 0u);
  EXPECT_EQ(journal.read(query(1)).latest_seq, std::nullopt);
}

TEST(AppServerEventJournal, PagesForwardWithoutGapsOrRepeats) {
  AppServerEventJournal journal;
  for (int i = 0; i < 1500; ++i)
    journal.append(thread_event("t"));
  journal.append(event("other", "p", "{}"));
  auto first = journal.read(query());
  ASSERT_EQ(first.events.size(), 1000u);
  EXPECT_EQ(first.events.front().seq, 1u);
  EXPECT_EQ(first.latest_seq, 1000u);
  auto second = journal.read(query(first.latest_seq));
  ASSERT_EQ(second.events.size(), 500u);
  EXPECT_EQ(second.events.front().seq, 1001u);
  EXPECT_EQ(second.latest_seq, 1500u);

  auto q = query();
  q.limit = 0;
  EXPECT_EQ(journal.read(q).events.size(), 1u);
  q.limit = 50'000;
  EXPECT_EQ(journal.read(q).events.size(), 1500u);
  // The cursor looks at every workspace.
  EXPECT_EQ(journal.cursor().latest_seq, 1501u);
}

TEST(AppServerEventJournal, FiltersByProfileThreadAndTransience) {
  AppServerEventJournal journal;
  journal.append(thread_event("t1"));                                  // 1
  journal.append(thread_event("t2"));                                  // 2
  journal.append(event("w", "p", R"({"method":"account/updated"})"));  // 3: no thread
  journal.append(event("w", "", R"({"method":"skills/changed"})"));    // 4: empty profile
  journal.append(event("w", "p", R"({"method":"item/commandExecution/outputDelta",
                                     "params":{"item":{"threadId":" t1 "}}})"));  // 5

  auto q = query();
  q.thread_id = "t1";
  auto page = journal.read(q);
  ASSERT_EQ(page.events.size(), 3u);
  EXPECT_EQ(page.events[0].seq, 1u);
  EXPECT_EQ(page.events[1].seq, 3u);
  EXPECT_EQ(page.events[2].seq, 5u);

  // Transient messages are left out but still move the cursor.
  q.include_transient = false;
  page = journal.read(q);
  EXPECT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.latest_seq, 5u);

  // Requested ids are compared unchanged.
  q.thread_id = " t1 ";
  q.include_transient = true;
  EXPECT_EQ(journal.read(q).events.size(), 1u);  // only the message without a thread

  auto empty_profile = query();
  empty_profile.profile_ids = std::vector<std::string>{""};
  EXPECT_EQ(journal.read(empty_profile).events.size(), 5u);
}

TEST(AppServerEventJournal, KeepsTheNewestEntriesOnly) {
  AppServerEventJournal journal;
  for (std::size_t i = 0; i < AppServerEventJournal::kCapacity + 5; ++i)
    journal.append(thread_event("t"));
  auto q = query();
  q.limit = AppServerEventJournal::kCapacity;
  auto page = journal.read(q);
  EXPECT_EQ(page.events.size(), AppServerEventJournal::kCapacity);
  EXPECT_EQ(page.events.front().seq, 6u);
}

TEST(NotificationThreadId, LooksInParamsThenTurnItemAndThread) {
  struct Case {
    const char* message;
    std::optional<std::string> thread;
  };
  for (const auto& c :
       std::vector<Case>{{R"({"params":{"threadId":" a "}})", "a"},
                         {R"({"params":{"thread_id":"b","turn":{"threadId":"x"}}})", "b"},
                         {R"({"params":{"threadId":"  ","turn":{"threadId":"c"}}})", "c"},
                         {R"({"params":{"item":{"thread_id":"d"}}})", "d"},
                         {R"({"params":{"turn":7,"thread":{"id":"e"}}})", "e"},
                         {R"({"params":{"threadId":3}})", std::nullopt},
                         {R"({"params":[1]})", std::nullopt},
                         {R"({"method":"x"})", std::nullopt}}) {
    EXPECT_EQ(notification_thread_id(boost::json::parse(c.message)), c.thread) << c.message;
  }
}

TEST(AppServerEventJournal, KeepsOneSharedTextPerMessageThatReadsParseBack) {
  AppServerEventJournal journal;
  // An agent's line, spaced and escaped as the agent wrote it.
  auto from_line = thread_event("t");
  from_line.message_text = std::make_shared<const std::string>(
      R"({"method": "turn/started", "params": {"threadId": "t", "note": "caf\u00e9"}})");
  from_line.message = boost::json::parse(*from_line.message_text);
  const auto line_text = from_line.message_text;
  const auto stamped = journal.append(std::move(from_line));
  EXPECT_EQ(stamped.message_text, line_text) << "the line's buffer itself, not a copy";
  // A made-up message gets the codec's text once.
  const auto made_up = journal.append(event("w", "p", R"({"method":"account/updated"})"));
  ASSERT_TRUE(made_up.message_text);
  EXPECT_EQ(*made_up.message_text, R"({"method":"account/updated"})");

  const auto page = journal.read(query());
  ASSERT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.events[0].message_text, line_text);
  EXPECT_EQ(page.events[0].message.at("params").at("note"), "café");
  EXPECT_EQ(page.events[1].message_text, made_up.message_text);
  EXPECT_EQ(page.events[1].message, boost::json::parse(R"({"method":"account/updated"})"));
}

TEST(AppServerEventJson, WritesTheKnownTextAsIsAndTheRecordsFormOtherwise) {
  auto stamped = thread_event("t");
  stamped.seq = 4;
  stamped.emitted_at_ms = 9;
  const std::string envelope =
      R"({"workspaceId":"w","profileId":"p","sessionKey":"attached::tab::1","seq":4,)"
      R"("emittedAtMs":9,"message":)";
  EXPECT_EQ(app_server_event_json(stamped), json::to_json(stamped));
  EXPECT_EQ(app_server_event_json(stamped),
            envelope + R"({"method":"turn/started","params":{"threadId":"t"}}})");
  stamped.message_text = std::make_shared<const std::string>(
      R"({ "method" : "turn/started", "params":{"threadId":"t"}})");
  EXPECT_EQ(app_server_event_json(stamped),
            envelope + R"({ "method" : "turn/started", "params":{"threadId":"t"}}})");
  auto unstamped = thread_event("t");
  EXPECT_EQ(app_server_event_json(unstamped), json::to_json(unstamped));
}

// Records what the windows were sent.
class RecordingEmitter : public EventEmitter {
 public:
  void emit_json(std::string_view event, std::string_view payload) override {
    sent.emplace_back(std::string(event), std::string(payload));
  }
  ChatDelivery emit_json_to_chat_windows(std::string_view event,
                                         std::string_view payload) override {
    sent.emplace_back(std::string(event), std::string(payload));
    return delivery;
  }
  bool emit_json_to(std::string_view, std::string_view, std::string_view) override { return false; }
  std::vector<std::pair<std::string, std::string>> sent;
  ChatDelivery delivery = ChatDelivery::delivered;
};

TEST(AppServerEventPath, ObserversSeeTheStampedMessageBeforeTheWindows) {
  boost::asio::io_context io;
  AppServerEventJournal journal;
  RecordingEmitter windows;
  std::vector<std::string> steps;
  AppServerEventObservers observers;
  observers.journaled = [&](const AppServerEvent& e) {
    steps.push_back("journaled " + std::to_string(*e.seq));
  };
  observers.capacity_retry = [&](const AppServerEvent&) { steps.push_back("capacity"); };
  observers.turn_telemetry = [&](const AppServerEvent&) { steps.push_back("telemetry"); };
  observers.stage_log = [&](std::string_view stage, const AppServerEvent&) {
    steps.push_back(std::string(stage) + " (sent " + std::to_string(windows.sent.size()) + ")");
  };
  observers.route_dynamic_tool_call = [&](AppServerEvent) -> boost::asio::awaitable<void> {
    steps.push_back("tools");
    co_return;
  };
  AppServerEventPath path(journal, windows, io.get_executor(), observers);

  path.emit(thread_event("t"), true);
  path.emit(thread_event("t"), false);
  path.emit_ui(
      event("w", "", R"({"method":"skills/changed","params":{"source":"zazava-skill-settings"}})"));
  io.run();
  EXPECT_EQ(steps,
            (std::vector<std::string>{"journaled 1", "capacity", "telemetry", "emit (sent 0)",
                                      "journaled 2", "capacity", "emit (sent 1)", "journaled 3",
                                      "emit-ui (sent 2)", "tools", "tools"}));
  ASSERT_EQ(windows.sent.size(), 3u);
  EXPECT_EQ(windows.sent[2].first, "zazava://app-server-event");
  EXPECT_TRUE(windows.sent[2].second.starts_with(
      R"({"workspaceId":"w","profileId":"","sessionKey":"attached::tab::1","seq":3,)"));
  EXPECT_NE(windows.sent[2].second.find(R"("seq":3,"emittedAtMs":)"), std::string::npos);
  EXPECT_EQ(journal.cursor().latest_seq, 3u);

  path.deliver_terminal_service_activation(
      TerminalServiceActivation{"w", "t", "k", "p", "agent-stop", false, boost::json::object()});
  EXPECT_EQ(windows.sent.back().second,
            R"({"workspaceId":"w","threadId":"t","sessionKey":"k","profileId":"p",)"
            R"("source":"agent-stop","activatePane":false,"service":{}})");
}

}  // namespace
}  // namespace zazava::bridge
