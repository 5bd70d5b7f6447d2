// Request logs: the live answer of the running sidecar and the file the
// sidecar keeps, read when the sidecar cannot answer.

#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/zelm_client/request_logs.h"
#include "desktop/zelm_client/sidecar_commands.h"
#include "desktop/zelm_client/sidecar_start.h"
#include "desktop/zelm_client/tests/zelm_test_support.h"

namespace zazava::zelm_client {
namespace {

using codex_setup::testing::LogCapture;

std::string entry(std::string id, std::string target, std::uint64_t created) {
  return fmt::format(R"({{"id":"{}","targetId":"{}","supplierId":null,"providerType":"deepseek",)"
                     R"("requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":{}}})",
                     id, target, created);
}

class RequestLogsTest : public ::testing::Test {
 protected:
  void write_file(const std::string& text) {
    std::filesystem::create_directories(state_dir());
    std::ofstream(state_dir() / "request-logs.json") << text;
  }
  std::filesystem::path state_dir() { return world_.data_dir() / "zelm-sidecar"; }
  std::expected<ZelmRequestLogList, std::string> list(std::optional<std::uint64_t> limit = {}) {
    return world_.run(list_zelm_request_logs(world_.host, limit));
  }

  testing::ZelmWorld world_;
};

TEST(RequestLogLimit, Clamped) {
  EXPECT_EQ(effective_request_log_limit(std::nullopt), 100u);
  EXPECT_EQ(effective_request_log_limit(0), 1u);
  EXPECT_EQ(effective_request_log_limit(37), 37u);
  EXPECT_EQ(effective_request_log_limit(501), 500u);
}

TEST_F(RequestLogsTest, FileIsFilteredSortedAndCut) {
  auto none = list();
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(json::to_json(*none), R"({"items":[],"total":0})");

  write_file(fmt::format(R"({{"schemaVersion":1,"entries":[{},{},{},{},{}]}})", entry("a", "t", 5),
                         entry("b", "t", 9), entry("   ", "t", 10), entry("c", "", 11),
                         entry("d", "t", 5)));
  auto listed = list(2);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->total, 3u);
  ASSERT_EQ(listed->items.size(), 2u);
  EXPECT_EQ(listed->items[0].id, "b");
  EXPECT_EQ(listed->items[1].id, "a") << "equal times keep the file's order";

  write_file(R"({"schemaVersion":1})");
  EXPECT_EQ(json::to_json(*list()), R"({"items":[],"total":0})");

  {
    LogCapture log(kZelmLogTarget);
    write_file(fmt::format(R"({{"schemaVersion":2,"entries":[{}]}})", entry("a", "t", 1)));
    EXPECT_EQ(json::to_json(*list()), R"({"items":[],"total":0})");
    EXPECT_TRUE(
        log.contains("warning [Zelm diagnostics] ignored unsupported request log schema 2 from `" +
                     (state_dir() / "request-logs.json").string() + "`"));
  }

  const std::string path = (state_dir() / "request-logs.json").string();
  write_file(R"({"schemaVersion":1,"entries":[{"id":"a","targetId":"t"}]})");
  auto broken = list();
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("failed to decode Zelm request logs `" + path + "`: "))
      << broken.error();
  write_file("\xff\xfe not text");
  auto unreadable = list();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("failed to read Zelm request logs `" + path + "`: "))
      << unreadable.error();
}

TEST_F(RequestLogsTest, RunningSidecarAnswersAndAFailedAnswerFallsBackToTheFile) {
  const std::string live = fmt::format(R"({{"items":[{}],"total":42}})", entry("live", "t", 1));
  world_.set_env("FAKE_ZELM_REQUEST_LOGS", live);
  auto started = world_.run(start_zelm_sidecar(world_.host, true));
  ASSERT_TRUE(started) << started.error();
  write_file(fmt::format(R"({{"schemaVersion":1,"entries":[{}]}})", entry("file", "t", 1)));

  auto answered = list();
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ(answered->total, 42u);
  EXPECT_EQ(answered->items.at(0).id, "live");
  EXPECT_EQ(world_.sidecar_requests().back().at("path"), "/zazava/admin/request-logs?limit=100");

  // The fake is asked again in the other shapes.
  ASSERT_TRUE(world_.run(stop_zelm_sidecar(world_.host)));
  world_.set_env("FAKE_ZELM_REQUEST_LOGS_STATUS", "401");
  world_.set_env("FAKE_ZELM_REQUEST_LOGS", R"({"error":{"message":"no","api_key":"k"}})");
  ASSERT_TRUE(world_.run(start_zelm_sidecar(world_.host, true)));
  LogCapture log(kZelmLogTarget);
  auto fallback = list(7);
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_EQ(fallback->items.at(0).id, "file");
  EXPECT_TRUE(log.contains(
      "warning [Zelm diagnostics] live request log query failed; falling back to persisted logs: "
      R"(Zelm request logs returned HTTP 401 Unauthorized: {"error": {"message": "no", "api_key": "k"}})"))
      << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace zazava::zelm_client
