// Rollout file readers on files written here (the agent's own files are read
// in codex_rollout_test.cpp).

#include <gtest/gtest.h>

#include <fstream>

#include <boost/json/parse.hpp>

#include "desktop/agent/threads/rollout_readers.h"
#include "tests/fakes/codex_fixture.h"

namespace zazava::agent {
namespace {

std::string user_line(const std::string& json_text) {
  return R"({"type":"event_msg","payload":{"type":"user_message","message":)" + json_text + "}}";
}

TEST(RolloutPreview, FoldsWhiteSpaceAndCutsAfter240Characters) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::string letters239(239, 'a');
  const std::vector<Case> cases = {
      {" \n two \t\n words \n", "two words"},
      {std::string(240, 'x'), std::string(240, 'x') + "\xE2\x80\xA6"},
      {letters239, letters239},
      {std::string(300, 'y'), std::string(240, 'y') + "\xE2\x80\xA6"},
      {letters239 + " bcd", letters239 + " b\xE2\x80\xA6"},
      {" \u3000 ", std::nullopt},
      {"caf\u00e9\u00a0au lait", "caf\u00e9 au lait"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rollout_text_preview(c.text), c.expected) << c.text;
}

TEST(RolloutPreview, MessageFieldRules) {
  auto preview = [](const char* payload) {
    return rollout_message_preview(boost::json::parse(payload).as_object());
  };
  EXPECT_EQ(preview(R"({"message":null,"text":"word"})"), std::nullopt)
      << "a present message does not fall back";
  EXPECT_EQ(preview(R"({"text":"word"})"), "word");
}

TEST(RolloutClassify, BothFormsOfMessageLines) {
  auto user = classify_rollout_message_role(user_line("\"hi\""));
  ASSERT_TRUE(user);
  EXPECT_EQ(user->role, "user");
  EXPECT_EQ(user->preview, "hi");
  auto agent = classify_rollout_message_role(
      R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"AgentMessage","content":[{"type":"Text","text":"done"}]}}})");
  ASSERT_TRUE(agent);
  EXPECT_EQ(agent->role, "assistant");
  EXPECT_EQ(agent->preview, "done");
  for (
      const char* other :
      {"", "not json", R"({"type":"response_item","payload":{"type":"message"}})",
       R"({"type":"event_msg","payload":{"type":"task_started"}})",
       R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"CommandExecution"}}})"}) {
    EXPECT_FALSE(classify_rollout_message_role(other)) << other;
  }
}

TEST(RolloutSummary, CountsMessagesAndKeepsTheLastPreview) {
  zazava::testing::TempDir dir("rollout");
  const auto path = (dir.path() / "r.jsonl").string();
  std::ofstream(path, std::ios::binary)
      << user_line("\"first\"") << "\r\n"
      << R"({"type":"event_msg","payload":{"type":"agent_message","message":"done"}})"
      << "\r\n"
      << "garbage\n"
      << user_line("\"   \"") << "\n"
      << R"({"type":"event_msg","payload":{"type":"user_message"}})";
  auto summary = summarize_rollout_messages(path);
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->message_count, 4u);
  EXPECT_EQ(summary->user_message_count, 3u);
  EXPECT_EQ(summary->last_message_preview, "done");
  EXPECT_EQ(summary->last_message_role, "assistant");

  auto missing = summarize_rollout_messages((dir.path() / "missing.jsonl").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to read " + (dir.path() / "missing.jsonl").string() +
                                 ": No such file or directory");
  const auto bad = (dir.path() / "bad.jsonl").string();
  std::ofstream(bad, std::ios::binary) << "\xff\xfe";
  EXPECT_FALSE(summarize_rollout_messages(bad));
}

TEST(RolloutFork, OnlyTheFirstEightLinesAreLookedAt) {
  zazava::testing::TempDir dir("rollout");
  auto write = [&](const std::string& name, int filler, const std::string& meta) {
    std::ofstream out(dir.path() / name);
    for (int i = 0; i < filler; ++i)
      out << "{}\n";
    out << meta << "\n";
    return (dir.path() / name).string();
  };
  const std::string meta = R"({"type":"session_meta","payload":{"forked_from_id":"  parent-1 "}})";
  EXPECT_EQ(read_rollout_forked_from_id(write("a", 7, meta)).value_or(std::nullopt),
            std::optional<std::string>("parent-1"));
  EXPECT_EQ(read_rollout_forked_from_id(write("b", 8, meta)).value_or(std::nullopt),
            std::optional<std::string>());
  const std::string empty_then =
      write("c", 0, R"({"type":"session_meta","payload":{"forked_from_id":""}})");
  std::ofstream(empty_then, std::ios::app) << meta << "\n";
  EXPECT_EQ(read_rollout_forked_from_id(empty_then).value_or(std::nullopt),
            std::optional<std::string>("parent-1"));

  auto none = read_rollout_fork_metadata(std::string("  "));
  EXPECT_TRUE(none.loaded);
  EXPECT_FALSE(none.forked_from_id);
  auto failed = read_rollout_fork_metadata((dir.path() / "missing").string());
  EXPECT_FALSE(failed.loaded);
}

}  // namespace
}  // namespace zazava::agent
