#include "desktop/codex_setup/codex_release_feed.h"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include "desktop/codex_setup/tests/log_capture.h"
#include "desktop/codex_setup/tests/test_support.h"
#include "tests/fakes/fake_release_feed.h"

namespace zazava::codex_setup {
namespace {

using testing::LogCapture;
using testing::run_sync;
using zazava::testing::FakeAnswer;
using zazava::testing::FakeReleaseFeed;

constexpr const char* kOfficialPath = "/repos/dadeze/codex/releases/latest";
constexpr const char* kFallbackPath = "/api/codex/releases/latest";
constexpr const char* kGoodManifest =
    R"({"schemaVersion":1,"repository":"dadeze/codex","tagName":"rust-v0.46.1","version":"0.46.1"})";

class ReleaseFeedTest : public ::testing::Test {
 protected:
  std::expected<std::string, std::string> fetch() {
    return run_sync(fetch_latest_codex_release(config_, pool_.get_executor()));
  }

  FakeReleaseFeed feed_;
  ReleaseFeedConfig config_{feed_.base_url(), feed_.base_url()};
  boost::asio::thread_pool pool_{2};
  LogCapture log_{"zazava_lib::codex_update"};
};

TEST_F(ReleaseFeedTest, OfficialAnswerWinsWithoutTouchingTheFallback) {
  feed_.set_official({200, R"({"tag_name":"rust-v0.47.0","assets":[]})"});
  feed_.set_fallback({200, kGoodManifest});
  EXPECT_EQ(fetch(), "0.47.0");
  EXPECT_EQ(feed_.hits(kFallbackPath), 0);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(ReleaseFeedTest, EveryOfficialFailureFallsBackWithAWarning) {
  const std::string url = feed_.base_url() + kOfficialPath;
  struct Case {
    FakeAnswer official;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {{200, R"({"tag_name":"rust-v0.48.0-alpha.4"})"},
       "failed to parse latest Codex release tag `rust-v0.48.0-alpha.4`"},
      {{403, "rate limited"},
       "request returned error status for " + url +
           ": HTTP status 403 Forbidden [timeout=false, connect=false, status=403]"},
      {{200, "<html>hi</html>", "text/html; charset=utf-8"}, "JSON parse failed for " + url + ": "},
      {{200, "", ""}, "content-type=unknown; bytes=0; preview="},
      {{200, "{\"tag_name\":\"v1.0.0\"} trailing", "application/json"}, "JSON parse failed for"},
  };
  for (const auto& [official, warning] : cases) {
    feed_.set_official(official);
    feed_.set_fallback({200, kGoodManifest});
    EXPECT_EQ(fetch(), "0.46.1") << official.body;
    EXPECT_TRUE(
        log_.contains("warning [zazava codex-update] official release check failed; "
                      "using Zazava fallback: "));
    EXPECT_TRUE(log_.contains(warning)) << warning;
  }
  EXPECT_TRUE(
      log_.contains("content-type=text/html; charset=utf-8; bytes=15; preview=<html>hi</html>"));
}

TEST_F(ReleaseFeedTest, PreviewIsTheFirst240CharactersOfTheBody) {
  std::string body = "é" + std::string(300, 'x');
  feed_.set_official({200, body, "text/plain"});
  feed_.set_fallback({404, ""});
  auto result = fetch();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("bytes=" + std::to_string(body.size()) + "; preview=é" +
                                std::string(239, 'x') + ";"),
            std::string::npos)
      << result.error();
}

TEST_F(ReleaseFeedTest, BothFailuresAreCombinedInOrder) {
  feed_.set_official({500, "boom"});
  feed_.set_fallback(
      {200,
       R"({"schemaVersion":2,"repository":"dadeze/codex","tagName":"v1.0.0","version":"1.0.0"})"});
  auto result = fetch();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "official Codex release check failed: request returned error status for " +
                feed_.base_url() + kOfficialPath +
                ": HTTP status 500 Internal Server Error [timeout=false, connect=false, "
                "status=500]; Zazava fallback failed: unsupported Codex release manifest schema 2");
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST(ReleaseFeedStandaloneTest, UnreachableHostIsARequestFailure) {
  boost::asio::thread_pool pool(1);
  ReleaseFeedConfig config{"http://127.0.0.1:1", "http://127.0.0.1:1"};
  auto result = run_sync(fetch_latest_codex_release(config, pool.get_executor()));
  ASSERT_FALSE(result);
  EXPECT_NE(
      result.error().find("request failed for http://127.0.0.1:1" + std::string(kOfficialPath)),
      std::string::npos);
  EXPECT_NE(result.error().find("[timeout=false, connect=true, status=none]"), std::string::npos)
      << result.error();
}

TEST(DescribeHttpErrorTest, ListsEachTextOnce) {
  HttpFailure failure{"connection reset",
                      {"Failure when receiving data", "connection reset"},
                      false,
                      false,
                      std::nullopt};
  EXPECT_EQ(describe_http_error(failure),
            "connection reset: Failure when receiving data [timeout=false, connect=false, "
            "status=none]");
}

}  // namespace
}  // namespace zazava::codex_setup
