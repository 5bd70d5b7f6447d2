// The thread-title branch in front of the event path, and the stage log.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "desktop/agent/session/event_pipeline.h"
#include "desktop/agent/session/tests/session_test_support.h"

namespace zazava::agent {
namespace {

AppServerEvent event(const char* message) {
  return AppServerEvent{"w1", "p1", "w1::p1", {}, {}, boost::json::parse(message)};
}

TEST(EventPipeline, ThreadTitleIsStoredBeforeItsEventIsJournaled) {
  testing::Runtime runtime;
  bridge::AppServerEventJournal journal;
  testing::RecordingEmitter emitter;
  bridge::AppServerEventPath path(journal, emitter, runtime.executor());
  std::mutex mutex;
  std::vector<std::string> stored;
  auto pipeline = std::make_shared<AgentEventPipeline>(
      runtime.executor(), path,
      [&](std::string ws, std::string thread,
          std::string title) -> asio::awaitable<std::expected<void, std::string>> {
        std::lock_guard lock(mutex);
        stored.push_back(ws + "/" + thread + "/" + title);
        co_return std::unexpected(std::string("disk full"));  // the event still goes on
      });
  auto sink = pipeline->sink(true);
  sink(event(
      R"({"method":"thread/name/updated","params":{"threadId":" t1 ","threadName":" Title "}})"));
  sink(event(R"({"method":"thread/name/updated","params":{"threadId":"t1","threadName":"   "}})"));
  ASSERT_TRUE(testing::eventually([&] { return journal.cursor().latest_seq == 2u; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(stored, (std::vector<std::string>{"w1/t1/Title"}));
}

TEST(StageLog, SelectedEventsWriteOneLine) {
  struct Case {
    const char* message;
    bool qualifies;
  };
  for (
      const auto& c : std::vector<Case>{
          {R"({"method":"turn/completed","params":{"threadId":"t","turn":{"id":"u","status":"completed"}}})",
           true},
          {R"({"method":"item/started","params":{"item":{"type":"agentMessage"}}})", false},
          {R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"i"}}})",
           true},
          {R"({"method":"zazava/app-server/stderr","params":{"message":"needs APPROVAL"}})", true},
          {R"({"method":"zazava/app-server/stderr","params":{"message":"just noise"}})", false},
          {R"({"id":7,"method":"item/fileChange/requestApproval","params":{}})", true},
          {R"({"method":"requestApproval/not"})", false},
          {R"({"method":5})", false}}) {
    EXPECT_EQ(!app_server_event_stage_line("emit", event(c.message)).empty(), c.qualifies)
        << c.message;
  }
  auto stamped =
      event(R"({"id":-1,"method":"error","params":{"request_id":"r","raw":"   ","message":"m"}})");
  stamped.seq = 12;
  EXPECT_EQ(app_server_event_stage_line("emit", stamped),
            "[zazava app-server debug] stage=emit seq=12 workspace_id=w1 profile_id=p1 thread_id= "
            "method=error "
            "request_id= item_type= item_id= tool= status= turn_id= turn_status= thread_status= "
            "parse_error= "
            "raw_preview=m");
  EXPECT_TRUE(classify_permission_request("With_Additional_Permissions"));
  EXPECT_FALSE(classify_permission_request(""));
}

}  // namespace
}  // namespace zazava::agent
