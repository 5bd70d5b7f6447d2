#include "zelm/server/routes/zazava/request_log.h"

#include "tests/fakes/codex_fixture.h"
#include "zelm/server/routes/zazava/reasoning_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace zelm::target_route {
namespace {

using ::zazava::testing::TempDir;
using namespace std::chrono_literals;

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<ZazavaRequestLog> file_entries(const std::filesystem::path& path) {
  auto document = ::zazava::json::from_json<PersistedRequestLogs>(file_text(path));
  if (!document) return {};
  return document->entries;
}

void complete_some(RequestLogStore& store, int count, std::uint16_t status = 200) {
  for (int i = 0; i < count; ++i)
    store.complete(store.begin({"t", std::nullopt, "p", "m" + std::to_string(i), "m", i % 2 == 0}),
                   status, std::nullopt);
}

TEST(RequestLog, BoundsCompletionAndCleaning) {
  RequestLogStore store(std::nullopt);
  const auto first = store.begin({"t", std::nullopt, "p", "m", "m", false});
  for (std::size_t i = 0; i < kRequestLogLimit; ++i)
    store.begin({"t", std::nullopt, "p", "m", "m", true});
  EXPECT_EQ(store.entries().size(), kRequestLogLimit);
  EXPECT_FALSE(store.complete(first, 200, std::nullopt));  // pushed out

  const auto handle = store.begin({"t", "s", "p", "m", "m", true});
  EXPECT_TRUE(store.complete(handle, 502, " line one\n  Bearer abc\tthree "));
  EXPECT_FALSE(store.complete(handle, 200, std::nullopt));
  const auto entry = store.entries(1).at(0);
  EXPECT_EQ(entry.status_code, 502);
  EXPECT_EQ(entry.error, "line one Bearer [redacted] three");

  EXPECT_EQ(clean_request_log_error(" \n "), std::nullopt);
  const std::string long_text(801, 'x');
  EXPECT_EQ(clean_request_log_error(long_text), std::string(797, 'x') + "...");
  EXPECT_EQ(clean_request_log_error(std::string(800, 'y')), std::string(800, 'y'));
  std::string accented;
  for (int i = 0; i < 801; ++i)
    accented += "\xC3\xA9";
  EXPECT_EQ(clean_request_log_error(accented)->size(), 797 * 2 + 3);
}

TEST(RequestLog, FileRoundTripClosesInterruptedEntries) {
  TempDir dir("request-log");
  const auto path = dir.path() / "request-logs.json";
  std::ofstream(path) << R"({"schemaVersion":1,"entries":[
    {"id":"req_a","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":1000,"statusCode":200},
    {"id":" ","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":false,"createdAtMs":3000},
    {"id":"req_b","targetId":"t","providerType":"p","requestedModel":"m","routedModel":"m","stream":true,"createdAtMs":2000,"completedAtMs":2500,"durationMs":500,"statusCode":200,"error":null}]})";
  RequestLogStore store(path);
  store.load();
  const auto entries = store.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "req_b");
  EXPECT_EQ(entries[1].status_code, kClientClosedStatus);
  EXPECT_EQ(entries[1].error, "Zelm runtime stopped before request completion");

  store.persist();
  const auto perms = std::filesystem::status(path).permissions() & std::filesystem::perms::all;
  EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  RequestLogStore again(path);
  again.load();
  EXPECT_EQ(again.entries(), entries);

  std::ofstream(path, std::ios::trunc) << R"({"schemaVersion":2,"entries":[]})";
  RequestLogStore newer(path);
  newer.load();
  EXPECT_TRUE(newer.entries().empty());
}

// A burst of completions costs one write per interval, whatever its size,
// and leaves nothing queued behind it: the file is current within one
// interval while the log lives, and after its owner is gone it holds every
// entry in list order, in the file's own layout (every key, null for none).
TEST(RequestLog, ABurstIsWrittenInCoalescedSnapshotsAndWhollyAtTheEnd) {
  TempDir dir("request-log-burst");
  const auto path = dir.path() / "request-logs.json";
  std::vector<ZazavaRequestLog> expected;
  {
    RequestLogStore store(path, 200ms);
    const auto started = std::chrono::steady_clock::now();
    complete_some(store, 10'000);
    const auto burst = std::chrono::steady_clock::now() - started;
    EXPECT_LE(store.writes(), 2 + static_cast<std::uint64_t>(burst / 200ms)) << "per completion";

    const auto written_by = std::chrono::steady_clock::now() + 2s;
    while (file_entries(path) != store.entries() && std::chrono::steady_clock::now() < written_by)
      std::this_thread::sleep_for(20ms);
    EXPECT_EQ(file_entries(path), store.entries()) << "not written within the interval";
    const auto writes_after_burst = store.writes();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(store.writes(), writes_after_burst) << "writes went on after the burst";

    complete_some(store, 3, 502);  // inside the pause after the last write
    expected = store.entries();
  }
  EXPECT_EQ(file_entries(path), expected);
  EXPECT_EQ(expected.size(), kRequestLogLimit);
  EXPECT_EQ(expected.at(0).status_code, 502);
  const auto text = file_text(path);
  EXPECT_TRUE(
      text.starts_with("{\n  \"schemaVersion\": 1,\n  \"entries\": [\n    {\n      \"id\": "))
      << text.substr(0, 100);
  EXPECT_NE(text.find("\"supplierId\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\"error\": null\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("}\n  ]\n}")) << text.substr(text.size() - 20);
}

// Both state files may sit in folders that do not exist yet: the folders
// made for them are the user's alone, as the files are.
TEST(RequestLog, StateFilesGetPrivateFolders) {
  TempDir dir("state-folders");
  const auto logs_path = dir.path() / "state" / "logs" / "request-logs.json";
  const auto cache_path = dir.path() / "cache" / "deepseek-reasoning-cache.json";
  RequestLogStore logs(logs_path);
  logs.complete(logs.begin({"t", std::nullopt, "p", "m", "m", false}), 200, std::nullopt);
  logs.persist();
  ReasoningCache cache(cache_path);
  cache.record("t", {{"call_1", "why"}});

  using std::filesystem::perms;
  const auto mode = [](const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & perms::all;
  };
  for (const auto& folder :
       {dir.path() / "state", dir.path() / "state" / "logs", dir.path() / "cache"})
    EXPECT_EQ(mode(folder), perms::owner_all) << folder;
  for (const auto& file : {logs_path, cache_path})
    EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write) << file;
}

TEST(ReasoningCache, StoreEvictReloadAndPurge) {
  TempDir dir("reasoning-cache");
  const auto path = dir.path() / "deepseek-reasoning-cache.json";
  {
    ReasoningCache cache(path);
    cache.record("t", {{"c1", "r"}, {"c2", "r"}, {" ", "r"}, {"c3", "  "}});
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.sequence(), 2u);
    cache.record("u", {{"c1", "other"}});
    std::vector<std::pair<std::string, std::string>> many;
    for (std::size_t i = 0; i < kReasoningCacheLimit; ++i)
      many.emplace_back("k" + std::to_string(i), "r");
    cache.record("t", many);
    EXPECT_EQ(cache.size(), kReasoningCacheLimit);
    EXPECT_TRUE(cache.lookup("t", {"c1", "c2"}).empty());  // the oldest went first
    EXPECT_EQ(cache.lookup("t", {"k0", "missing"}).size(), 1u);
  }
  const auto perms = std::filesystem::status(path).permissions() & std::filesystem::perms::all;
  EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ReasoningCache reloaded(path);
  reloaded.load();
  EXPECT_EQ(reloaded.size(), kReasoningCacheLimit);
  EXPECT_EQ(reloaded.sequence(), kReasoningCacheLimit + 3);
  reloaded.purge_target("t");
  EXPECT_EQ(reloaded.size(), 0u);
}

}  // namespace
}  // namespace zelm::target_route
