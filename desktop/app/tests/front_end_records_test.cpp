#include "desktop/app/front_end_records.h"

#include <gtest/gtest.h>

#include "desktop/providers/bundle_import.h"

namespace zazava::app {
namespace {

// Every member is written, in order, with null for what is absent.
TEST(FrontEndRecordsTest, AbsentValuesAreWrittenAsNullInMemberOrder) {
  EXPECT_EQ(json::to_json(BrowserHostConsoleEvent{"e1", 5, {}, {}, {}, "log", "hi", {}}),
            R"({"eventId":"e1","emittedAt":5,"pageUrl":null,"frameId":null,)"
            R"("frameInstanceId":null,"level":"log","text":"hi","args":[]})");
  EXPECT_EQ(json::to_json(BrowserHostDownloadEvent{"d1", "inProgress", "https://x/f", {}, {}, 7}),
            R"({"eventId":"d1","state":"inProgress","url":"https://x/f","path":null,)"
            R"("success":null,"createdAt":7})");
  EXPECT_EQ(json::to_json(DictationModelStatus{DictationModelState::ready, "m", {}, {}, "/p"}),
            R"({"state":"ready","modelId":"m","progress":null,"error":null,"path":"/p"})");
  EXPECT_EQ(json::to_json(DictationModelStatus{
                DictationModelState::downloading, "m", DictationDownloadProgress{10, {}}, {}, {}}),
            R"({"state":"downloading","modelId":"m","progress":{"downloadedBytes":10,)"
            R"("totalBytes":null},"error":null,"path":null})");
  SymphonyEvent root_event;
  root_event.seq = 3;
  root_event.workspace_id = "w";
  root_event.root_thread_id = "r";
  root_event.event_type = "started";
  root_event.payload = boost::json::object{{"b", 1}, {"a", 2}};
  root_event.created_at = 9;
  EXPECT_EQ(json::to_json(root_event),
            R"({"seq":3,"workspaceId":"w","workspaceName":null,"workspacePath":null,)"
            R"("rootThreadId":"r","rootTitle":null,"childThreadId":null,"childTitle":null,)"
            R"("eventType":"started","payload":{"b":1,"a":2},"createdAt":9})");
  EXPECT_EQ(json::to_json(SymphonyWorkpad{"c", "# pad", {}, R"({"ok":true})", 4}),
            R"({"childThreadId":"c","markdown":"# pad","acceptanceJson":null,)"
            R"("validationJson":"{\"ok\":true}","updatedAt":4})");
  SymphonyMonitorRetryingEntry retrying;
  retrying.workspace_id = "w";
  retrying.detail = {"c", "r", "w", 2, 100, {}, 50, 60};
  EXPECT_EQ(json::to_json(retrying),
            R"({"workspaceId":"w","workspaceName":null,"workspacePath":null,"rootThreadId":"",)"
            R"("rootTitle":null,"childThreadId":"","identifier":"","title":"",)"
            R"("workflowState":"","executionState":"","retry":{"childThreadId":"c",)"
            R"("rootThreadId":"r","workspaceId":"w","attempt":2,"nextRetryAt":100,)"
            R"("lastError":null,"queuedAt":50,"updatedAt":60}})");
  SymphonyMonitorRunningEntry running;
  running.detail = boost::json::object{{"runId", "x"}};
  EXPECT_TRUE(json::to_json(running).ends_with(R"("executionState":"","run":{"runId":"x"}})"));
  WorkspaceGitGraphCommit root_commit{"abc",    {},   {"Ann", {}}, 1700000000, "init",
                                      {"HEAD"}, true, false,       true};
  EXPECT_EQ(json::to_json(root_commit),
            R"({"commitId":"abc","parents":[],"author":{"name":"Ann","email":null},)"
            R"("timestamp":1700000000,"subject":"init","refs":["HEAD"],"isHead":true,)"
            R"("isMergeCommit":false,"isRootCommit":true})");
  EXPECT_EQ(json::to_json(WorkspaceGitTextPreview{{}, {}, "new file"}),
            R"({"headContent":null,"stagedContent":null,"currentContent":"new file"})");
  EXPECT_EQ(json::to_json(WorkspaceGitImagePreview{"data:image/png;base64,AA", {}, {}}),
            R"({"headDataUrl":"data:image/png;base64,AA","stagedDataUrl":null,)"
            R"("currentDataUrl":null})");
}

TEST(FrontEndRecordsTest, DictationModelStatesAreTheirFourTexts) {
  const std::pair<DictationModelState, std::string_view> states[] = {
      {DictationModelState::missing, "\"missing\""},
      {DictationModelState::downloading, "\"downloading\""},
      {DictationModelState::ready, "\"ready\""},
      {DictationModelState::error, "\"error\""}};
  for (const auto& [state, text] : states)
    EXPECT_EQ(json::to_json(state), text);
}

// A bundle's provider or supplier with a member of its own is refused whole,
// and the message lists the accepted names in declaration order.
TEST(FrontEndRecordsTest, BundleImportRecordsAcceptOnlyTheirOwnMembers) {
  auto provider =
      json::from_json<providers::ProviderSupplierImportProvider>(R"({"name":"n","id":"x"})");
  ASSERT_FALSE(provider);
  EXPECT_NE(provider.error().find(
                "unknown field `id`, expected one of `name`, `description`, `launcherName`, "
                "`model`, `modelContextWindow`, `modelReasoningEffort`, `preferredAuthMethod`, "
                "`serviceTier`, `disableResponseStorage`, `extraArgs`"),
            std::string::npos)
      << provider.error();
  auto supplier = json::from_json<providers::ProviderSupplierImportSupplier>(
      R"({"name":"n","baseUrl":"u","wireApi":"responses","requiresDadezeAuth":true,"token":"t"})");
  ASSERT_FALSE(supplier);
  EXPECT_NE(supplier.error().find("unknown field `token`, expected one of `name`, `baseUrl`, "
                                  "`wireApi`, `requiresDadezeAuth`"),
            std::string::npos)
      << supplier.error();
}

}  // namespace
}  // namespace zazava::app
