// Thread-list cache records, workspace thread records, list assembly and
// the history helpers.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "common/json/record.h"
#include "desktop/agent/threads/thread_history.h"
#include "desktop/agent/threads/thread_list_assembly.h"
#include "desktop/agent/threads/thread_records.h"

namespace zazava::agent {
namespace {

constexpr const char* kRequiredRow =
    R"("id":"t1","preview":"p","createdAt":1,"updatedAt":2,"cwd":"/w","statusType":"idle")";

std::string row(const std::string& extra = {}) {
  return "{" + std::string(kRequiredRow) + extra + "}";
}

TEST(ThreadListCache, RowReadingRules) {
  auto minimal = json::from_json<ThreadListCacheThread>(row());
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_FALSE(minimal->message_count);
  EXPECT_FALSE(minimal->fork_metadata_loaded);
  const std::string written = json::to_json(*minimal);
  EXPECT_EQ(boost::json::parse(written).as_object().size(), 22u);
  EXPECT_NE(written.find(R"("messageCount":null)"), std::string::npos);

  struct Case {
    std::string extra;
    bool ok;
  };
  for (const auto& c : std::vector<Case>{{R"(,"messageCount":null)", true},
                                         {R"(,"messageCount":4294967295)", true},
                                         {R"(,"messageCount":4294967296)", false},
                                         {R"(,"messageCount":-1)", false},
                                         {R"(,"messageCount":2.0)", false},
                                         {R"(,"forkMetadataLoaded":null)", false},
                                         {R"(,"forkMetadataLoaded":1)", false},
                                         {R"(,"unknown":{"deep":[1]})", true},
                                         {R"(,"id":"again")", false}}) {
    EXPECT_EQ(json::from_json<ThreadListCacheThread>(row(c.extra)).has_value(), c.ok) << c.extra;
  }
  for (const char* bad_created : {"null", "-1", "1.5"}) {
    std::string text = row();
    text.replace(text.find("\"createdAt\":1"), 13, std::string("\"createdAt\":") + bad_created);
    EXPECT_FALSE(json::from_json<ThreadListCacheThread>(text)) << bad_created;
  }
  EXPECT_TRUE(json::from_json<ThreadListCacheEntry>(R"({"workspaceId":"w","updatedAt":0})"));
  EXPECT_FALSE(
      json::from_json<ThreadListCacheEntry>(R"({"workspaceId":"w","updatedAt":0,"threads":null})"));
  EXPECT_FALSE(json::from_json<ThreadListCacheEntry>(R"({"workspaceId":"w","threads":[]})"));
  EXPECT_FALSE(json::from_json<ThreadListCacheEntry>(
      R"({"workspaceId":"w","updatedAt":0,"threads":["x"]})"));
  EXPECT_FALSE(json::from_json<ThreadListCacheStore>(R"({"entries":[],"entries":[]})"));
}

TEST(WorkspaceThreadRecordJson, RequiredKeysAndTypes) {
  const std::string required =
      R"("workspaceId":"w","threadId":"t","state":"active","origin":"opened","pinned":false,)"
      R"("firstAddedAtMs":1,"stateChangedAtMs":2,"updatedAtMs":0)";
  auto record = json::from_json<WorkspaceThreadRecord>("{" + required + R"(,"threadName":"x"})");
  ASSERT_TRUE(record) << record.error();
  auto written = boost::json::parse(json::to_json(*record)).as_object();
  EXPECT_EQ(written.size(), 19u);
  EXPECT_TRUE(written.at("accessMode").is_null());
  std::string pinned_number = "{" + required + "}";
  pinned_number.replace(pinned_number.find("\"pinned\":false"), 14, "\"pinned\":1");
  EXPECT_FALSE(json::from_json<WorkspaceThreadRecord>(pinned_number));
  std::string negative = "{" + required + "}";
  negative.replace(negative.find("\"updatedAtMs\":0"), 15, "\"updatedAtMs\":-1");
  EXPECT_FALSE(json::from_json<WorkspaceThreadRecord>(negative));
}

boost::json::value answer(const char* data) {
  return boost::json::parse(std::string(R"({"id":3,"result":{"data":)") + data +
                            R"(,"nextCursor":null}})");
}

std::vector<std::string> ids(const boost::json::value& answer) {
  std::vector<std::string> out;
  for (const auto& e : answer.at("result").at("data").as_array()) {
    out.push_back(
        e.is_object() && e.as_object().contains("id") ? std::string(e.at("id").as_string()) : "?");
  }
  return out;
}

TEST(ThreadListAssembly, HidesMergesAppendsAndSorts) {
  auto list = answer(
      R"([{"id":"listed","updatedAt":5},{"id":"gone","updatedAt":9},{"id":"child","updatedAt":9},)"
      R"({"noid":true,"updatedAt":7},{"id":"negative","updatedAt":-3},{"id":"listed","updatedAt":5}])");
  std::vector<WorkspaceThreadView> views(4);
  views[0].thread_id = "listed";
  views[0].state = "active";
  views[0].route_provider_id = "fake";
  views[0].route_model_id = "";
  views[1].thread_id = "gone";
  views[1].state = "removed";
  views[2].thread_id = "remembered";
  views[2].state = "active";
  views[2].name = "named";
  views[2].membership_updated_at_ms = 6;
  views[3].thread_id = "child";
  views[3].state = "active";
  ThreadSymphonyInfo symphony;
  symphony.child_thread_ids = {"child"};
  assemble_thread_list(list, views, symphony, "w1");

  EXPECT_EQ(ids(list),
            (std::vector<std::string>{"?", "remembered", "listed", "listed", "negative"}));
  const auto& data = list.at("result").at("data").as_array();
  const auto& listed = data[2].as_object();
  EXPECT_EQ(listed.at("providerId"), "fake");
  EXPECT_EQ(listed.at("modelId"), "");
  EXPECT_TRUE(listed.at("supplierId").is_null());
  EXPECT_EQ(listed.at("imported"), true);
  EXPECT_EQ(listed.at("symphonyAutoRun"), false);
  EXPECT_EQ(data[4].at("imported"), false);
  EXPECT_FALSE(data[0].as_object().contains("imported"));
  const auto& appended = data[1].as_object();
  EXPECT_EQ(appended.at("preview"), "named");
  EXPECT_EQ(appended.at("updatedAt"), 6);
  EXPECT_EQ(appended.at("createdAt"), 0);
  EXPECT_EQ(appended.at("status").at("type"), "notLoaded");
  EXPECT_EQ(appended.at("forkMetadataLoaded"), true);

  auto odd = boost::json::parse(R"({"result":{"data":{}}})");
  const auto before = boost::json::serialize(odd);
  assemble_thread_list(odd, views, symphony, "w1");
  attach_rollout_message_summaries(odd);
  EXPECT_EQ(boost::json::serialize(odd), before);

  auto blank_path = answer(R"([{"id":"a","path":"   "},"text"])");
  attach_rollout_message_summaries(blank_path);
  EXPECT_TRUE(blank_path.at("result").at("data").at(0).at("messageCount").is_null());
}

TEST(ThreadHistory, PageArgumentsAndAnswers) {
  EXPECT_EQ(parse_thread_history_sort_direction(std::string(" DESC "), "asc"), "desc");
  EXPECT_EQ(parse_thread_history_sort_direction(std::nullopt, "asc"), "asc");
  EXPECT_EQ(parse_thread_history_sort_direction(std::string("Ascending"), "asc"),
            std::unexpected(std::string("invalid thread history sort direction: ascending")));
  EXPECT_EQ(parse_turn_items_view(std::string(" full ")), "full");
  EXPECT_EQ(parse_turn_items_view(std::nullopt), "summary");
  EXPECT_EQ(parse_turn_items_view(std::string("NotLoaded")),
            std::unexpected(std::string("invalid turn items view: NotLoaded")));

  boost::json::object params{{"excludeTurns", false}};
  apply_resume_history_page(params, false);
  EXPECT_EQ(
      boost::json::serialize(params),
      R"({"excludeTurns":true,"initialTurnsPage":{"limit":25,"sortDirection":"desc","itemsView":"full"}})");

  EXPECT_TRUE(require_history_result_data("thread/items/list",
                                          boost::json::parse(R"({"result":{"data":[]}})")));
  EXPECT_EQ(
      require_history_result_data("thread/items/list",
                                  boost::json::parse(R"({"result":{"data":{}}})")),
      std::unexpected(std::string(
          "codex_history_protocol_unsupported:thread/items/list:response is missing result.data")));
  EXPECT_EQ(require_history_result_data(
                "thread/turns/list",
                boost::json::parse(R"({"error":{"message":"Method not found: x"}})")),
            std::unexpected(std::string(
                "codex_history_protocol_unsupported:thread/turns/list:Method not found: x")));
  EXPECT_EQ(require_history_result_data(
                "m", boost::json::parse(R"({"error":{"message":"rate limited"}})")),
            std::unexpected(std::string("rate limited")));
  EXPECT_TRUE(is_thread_not_found_error("  thread not found: t1 ", "t1"));
  EXPECT_FALSE(is_thread_not_found_error("thread not found: T1", "t1"));

  settings::ProviderProfile a, b;
  a.id = "a";
  a.runtime_model_provider = "x";
  b.id = "b";
  b.runtime_model_provider = "y";
  b.linked_model_provider = "acme";
  EXPECT_EQ(profiles_linked_to_model_provider({a, b}, std::string("acme")),
            (std::vector<std::string>{"b"}));
  EXPECT_TRUE(profiles_linked_to_model_provider({a, b}, std::string(" ")).empty());
}

}  // namespace
}  // namespace zazava::agent
