// The pure rules of the turn road: the Vantor block, the active-turn set
// following the agent's events, the collaboration-mode values and the
// ordering of the phone message index.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "desktop/agent/turns/active_turn_set.h"
#include "desktop/agent/turns/collaboration_instructions.h"
#include "desktop/agent/turns/mobile_message_index.h"
#include "desktop/agent/turns/user_ingress.h"
#include "desktop/agent/turns/vantor_instructions.h"

namespace zazava::agent {
namespace {

using boost::json::parse;

const std::string kBlockOpen = "<zazava_vantor_instructions>";
const std::string kBlockClose = "</zazava_vantor_instructions>";

TEST(VantorInstructions, ComposeReplacesBlocksAndIsStable) {
  struct Case {
    std::string instructions, vantor, expected;
  };
  const std::string block = kBlockOpen + "\nNew\n" + kBlockClose;
  for (const auto& c : std::vector<Case>{
           {"", "New", block},
           {"Para one\n\n" + kBlockOpen + "\nold\n" + kBlockClose + " tail \n\nPara two",
            " \nNew\n ", "Para one\n\ntail \n\nPara two\n\n" + block},
           {kBlockOpen + "old" + kBlockClose, "New", block},
           {"x " + kBlockClose + " y", "New", "x " + kBlockClose + " y\n\n" + block},
           {kBlockOpen + "a" + kBlockOpen + "b" + kBlockClose + "c" + kBlockClose, "New",
            "c" + kBlockClose + "\n\n" + block}}) {
    auto composed = compose_vantor_instructions(c.instructions, c.vantor);
    ASSERT_TRUE(composed) << c.instructions;
    EXPECT_EQ(*composed, c.expected) << c.instructions;
    EXPECT_EQ(compose_vantor_instructions(*composed, c.vantor), composed) << "stable";
  }
  EXPECT_EQ(compose_vantor_instructions("text", " \n ").error(), "Vantor instructions are empty");
  EXPECT_EQ(compose_vantor_instructions(kBlockOpen + " no end", " ").error(),
            "developer instructions contain an unterminated Zazava Vantor block");
}

TEST(ActiveTurnSet, FollowsTheAgentsTurnAndStatusEvents) {
  ActiveTurnSet set;
  EXPECT_TRUE(set.mark(" w1 ", " t1 "));
  EXPECT_FALSE(set.mark("w1", "t1"));
  EXPECT_FALSE(set.contains("w2", "t1"));
  auto event = [](std::string_view message) {
    AppServerEvent e;
    e.workspace_id = "w1";
    e.message = parse(message);
    return e;
  };
  struct Case {
    std::string message;
    bool active;
  };
  for (
      const auto& c : std::vector<Case>{
          {R"({"method":"turn/completed","params":{"threadId":"t1"}})", false},
          {R"({"method":"turn/started","params":{"turn":{"threadId":"t1"}}})", true},
          {R"({"method":"turn/cancelled","params":{"threadId":"t1"}})", false},
          {R"({"method":"thread/status/changed","params":{"threadId":"t1","status":{"type":"active"}}})",
           true},
          {R"({"method":"thread/status/changed","params":{"threadId":"t1","status":{"type":"waiting"}}})",
           true},
          {R"({"method":"turn/canceled","params":{"threadId":"t1"}})", false},
          {R"({"method":"turn/started","params":{}})", false},
          {R"({"method":"thread/status/changed","params":{"threadId":"t1","status":{"type":"notLoaded"}}})",
           false}}) {
    track_turn_activity(set, event(c.message));
    EXPECT_EQ(set.contains("w1", "t1"), c.active) << c.message;
  }
}

TEST(CollaborationModes, DefaultHelperAndPlanValues) {
  SessionRuntime runtime;
  runtime.model = "runtime-model";
  runtime.model_reasoning_effort = "HIGH";
  auto mode = build_default_collaboration_mode(runtime, std::string(" "), std::nullopt);
  ASSERT_TRUE(mode);
  EXPECT_EQ(*mode, parse(R"({"mode":"default","settings":{"model":"runtime-model",
                             "developer_instructions":null,"reasoning_effort":"high"}})"));
  EXPECT_EQ(build_default_collaboration_mode(SessionRuntime{}, std::nullopt, std::nullopt).error(),
            "default collaboration mode requires a model");

  auto helper = helper_collaboration_mode(
      parse(R"({"mode":"plan","settings":{"model":"  ","developer_instructions":"x","k":1}})"),
      std::string(" fallback "));
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->at("settings"),
            parse(R"({"model":"fallback","developer_instructions":null,"k":1})"));
  EXPECT_EQ(
      helper_collaboration_mode(parse(R"({"mode":"plan","settings":{}})"), std::nullopt).error(),
      "collaborationMode.settings.model is required");
  EXPECT_EQ(collaboration_mode_name(parse(R"({"mode":"  "})")), std::nullopt);

  const auto updated = parse(R"({"method":"thread/settings/updated","params":{"threadId":"h",
      "threadSettings":{"collaborationMode":{"mode":"PLAN"}}}})");
  EXPECT_TRUE(match_collaboration_settings_update(updated, "h", "plan"));
  EXPECT_FALSE(match_collaboration_settings_update(updated, "other", "plan"));
  EXPECT_FALSE(match_collaboration_settings_update(updated, "h", "default"));
}

TEST(MobileMessageIndex, MessagesSortBySubmissionAndKeepTheLast2000) {
  std::vector<MobileMessageIndexEntry> messages = {
      {"b", 5, 1, std::nullopt}, {"a", 5, 1, 3}, {"c", 4, 9, 1}, {"d", 5, 1, 3}};
  order_mobile_messages(messages);
  std::vector<std::string> ids;
  for (const auto& m : messages)
    ids.push_back(m.message_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "d", "b"}));
  std::vector<MobileMessageIndexEntry> many;
  for (int i = 0; i <= 2000; ++i)
    many.push_back({std::to_string(i), 2001 - i, 0, std::nullopt});
  order_mobile_messages(many);
  ASSERT_EQ(many.size(), 2000u);
  EXPECT_EQ(many.front().submitted_at_ms, 2) << "the earliest is dropped";

  auto store = json::from_json<MobileMessageIndexStore>(
      R"({"version":1,"threads":{"w::t":{"workspaceId":"w","threadId":"t","updatedAtMs":1,
          "messages":[{"messageId":"m","submittedAtMs":1,"beforeSeq":0}]}}})");
  ASSERT_TRUE(store) << store.error();
  EXPECT_EQ(json::to_json(*store),
            R"({"version":1,"threads":{"w::t":{"workspaceId":"w","threadId":"t","updatedAtMs":1,)"
            R"("messages":[{"messageId":"m","submittedAtMs":1,"beforeSeq":0}]}}})");
}

TEST(UserIngress, ImageReferencesOfTheInputItems) {
  auto refs = collect_input_image_refs(parse(R"([{"type":"text","text":"x"},
      {"type":"localImage","path":"/a.png"},{"type":"image","url":"data:1"},
      {"type":"input_image","image_url":"http://i"}])")
                                           .as_array());
  EXPECT_EQ(boost::json::value(refs), parse(R"([{"kind":"localImage","path":"/a.png"},
      {"kind":"image","path":"data:1"},{"kind":"input_image","path":"http://i"}])"));
  EXPECT_TRUE(collect_input_image_refs(std::nullopt).empty());
}

}  // namespace
}  // namespace zazava::agent
