// The stored documents as start-up reads them: what a document may omit,
// what makes it unreadable, and the form it is written back in. One table
// per document; each row is the stored text and either the text it is
// written back as, or the part of the failure it gives.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <optional>
#include <string>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/account_gateway_store_record.h"
#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/mcp_server_store_record.h"
#include "desktop/app_state_db/murrel_records.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/remote_environment_store_record.h"
#include "desktop/app_state_db/risk_control_policy_records.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/zelm_store_record.h"

namespace zazava::app {
namespace {

struct FormCase {
  std::string stored;
  // The text written back; none when the document is unreadable.
  std::optional<std::string> written;
  // For an unreadable document: a part of its failure (empty: any failure).
  std::string failure_part = {};
};

FormCase reads_as(std::string stored, std::string written) {
  return {std::move(stored), std::move(written)};
}
FormCase unreadable(std::string stored, std::string failure_part = {}) {
  return {std::move(stored), std::nullopt, std::move(failure_part)};
}

template <class T>
void check_forms(const std::vector<FormCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    auto read = json::from_json<T>(c.stored);
    if (c.written) {
      ASSERT_TRUE(read) << read.error();
      EXPECT_EQ(json::to_json(*read), *c.written);
    } else {
      ASSERT_FALSE(read) << json::to_json(*read);
      EXPECT_NE(read.error().find(c.failure_part), std::string::npos) << read.error();
    }
  }
}

TEST(StoredDocumentFormsTest, AccountGatewayStore) {
  const std::string defaults =
      R"("managedSupplierId":"managed-codex-account-gateway","displayName":"内置账号网关",)"
      R"("dataDir":null,"dbPath":null,"tokenFilePath":null,"lastBoundBaseUrl":null,)";
  check_forms<app_state::CodexAccountGatewayStore>({
      reads_as("{}", R"({"enabled":false,"autoStart":false,)" + defaults +
                         R"("preferredPort":null,"apiKeyId":null,"importedCliProxyAuthDir":null,)"
                         R"("createdAtMs":0,"updatedAtMs":0})"),
      reads_as(R"({"enabled":true,"preferredPort":8080,"autostart":true,"x":{"y":[1]}})",
               R"({"enabled":true,"autoStart":false,)" + defaults +
                   R"("preferredPort":8080,"apiKeyId":null,"importedCliProxyAuthDir":null,)"
                   R"("createdAtMs":0,"updatedAtMs":0})"),
      reads_as(R"([true,true])", R"({"enabled":true,"autoStart":true,)" + defaults +
                                     R"("preferredPort":null,"apiKeyId":null,)"
                                     R"("importedCliProxyAuthDir":null,"createdAtMs":0,)"
                                     R"("updatedAtMs":0})"),
      reads_as(R"({"preferredPort":null,"displayName":""})",
               R"({"enabled":false,"autoStart":false,"managedSupplierId":)"
               R"("managed-codex-account-gateway","displayName":"","dataDir":null,"dbPath":null,)"
               R"("tokenFilePath":null,"lastBoundBaseUrl":null,"preferredPort":null,)"
               R"("apiKeyId":null,"importedCliProxyAuthDir":null,"createdAtMs":0,)"
               R"("updatedAtMs":0})"),
      unreadable(R"({"preferredPort":70000})"),
      unreadable(R"({"preferredPort":-1})"),
      unreadable(R"({"preferredPort":8080.5})"),
      unreadable(R"({"displayName":null})"),
      unreadable(R"({"createdAtMs":1,"createdAtMs":2})", "createdAtMs"),
      unreadable(R"([1,2,3,4,5,6,7,8,9,10,11,12,13,14])"),
      unreadable(R"("text")", "struct CodexAccountGatewayStore"),
      unreadable(R"({} x)"),
  });
}

TEST(StoredDocumentFormsTest, RemoteEnvironmentStore) {
  check_forms<app_state::RemoteCodexEnvironmentStore>({
      reads_as("{}", R"({"version":3,"profiles":[],"threadAttachments":[],"workspaceDefaults":[],)"
                     R"("updatedAt":0})"),
      reads_as(R"({"threadAttachments":[{"threadId":"t","profileId":"p","extra":{"a":1}}],)"
               R"("workspaceDefaults":[{"workspaceId":"w"}],"version":1})",
               R"({"version":1,"profiles":[],"threadAttachments":[{"threadId":"t",)"
               R"("profileId":"p","environmentId":"","cwd":"","enabled":true,"confirmedAt":0,)"
               R"("pendingState":null,"attachedAt":0,"lastUsedAt":null}],)"
               R"("workspaceDefaults":[{"workspaceId":"w","profileIds":[]}],"updatedAt":0})"),
      reads_as(R"({"threadAttachments":[["t","p"]]})",
               R"({"version":3,"profiles":[],"threadAttachments":[{"threadId":"t",)"
               R"("profileId":"p","environmentId":"","cwd":"","enabled":true,"confirmedAt":0,)"
               R"("pendingState":null,"attachedAt":0,"lastUsedAt":null}],)"
               R"("workspaceDefaults":[],"updatedAt":0})"),
      unreadable(R"({"threadAttachments":[["t"]]})",
                 "struct RemoteCodexThreadAttachment with 9 elements"),
      unreadable(R"({"workspaceDefaults":[[]]})",
                 "struct RemoteCodexWorkspaceDefault with 2 elements"),
      unreadable(R"({"threadAttachments":[{"threadId":"t","profileId":"p","enabled":null}]})"),
      unreadable(R"({"threadAttachments":[{"threadId":"t","profileId":"p","cwd":null}]})"),
      unreadable(R"({"threadAttachments":[{"profileId":"p"}]})", "threadId"),
      unreadable(R"({"workspaceDefaults":[{"profileIds":[]}]})", "workspaceId"),
      unreadable(R"({"version":4294967296})"),
      unreadable(R"({"version":-1})"),
      unreadable(R"({"updatedAt":1.5})"),
      unreadable(R"({"threadAttachments":[{"threadId":"t","profileId":"p","attachedAt":1e3}]})"),
  });
}

TEST(StoredDocumentFormsTest, RiskControlPolicyStore) {
  check_forms<app_state::RiskControlPolicyStore>({
      reads_as("{}", R"({"revision":0,"policies":[]})"),
      reads_as(R"({"revision":18446744073709551615,"policies":[{"scopeType":"Workspace",)"
               R"("scopeId":"w","mode":" ENFORCE ","updatedAt":2,"x":1}]})",
               R"({"revision":18446744073709551615,"policies":[{"scopeType":"Workspace",)"
               R"("scopeId":"w","workspaceScopeId":null,"mode":" ENFORCE ","updatedAt":2}]})"),
      unreadable(R"({"policies":[{"scopeType":"thread","scopeId":"t","mode":"off"}]})",
                 "updatedAt"),
      unreadable(
          R"({"policies":[{"scopeType":"thread","scopeId":"t","mode":null,"updatedAt":1}]})"),
      unreadable(R"({"policies":[[]]})", "struct RiskControlScopePolicy with 5 elements"),
      unreadable(R"({"policies":[["thread","t","w","off"]]})",
                 "struct RiskControlScopePolicy with 5 elements"),
  });
}

TEST(StoredDocumentFormsTest, PetStore) {
  const std::string empty =
      R"({"adopted":false,"userId":"desktop-pet","snapshot":null,"persistedRecord":null,)"
      R"("lastError":null,"ownerId":null,"ownerExpiresAt":null,"queuedActionCount":0,)"
      R"("updatedAt":0})";
  check_forms<app_state::PetStore>({
      reads_as("{}", empty),
      reads_as(R"({"snapshot":null,"ownerExpiresAt":null,"other":[1]})", empty),
      reads_as(R"({"userId":"","snapshot":{"b":1,"a":1.50}})",
               R"({"adopted":false,"userId":"","snapshot":{"a":1.5,"b":1},)"
               R"("persistedRecord":null,"lastError":null,"ownerId":null,)"
               R"("ownerExpiresAt":null,"queuedActionCount":0,"updatedAt":0})"),
      reads_as(R"([true,"me"])",
               R"({"adopted":true,"userId":"me","snapshot":null,"persistedRecord":null,)"
               R"("lastError":null,"ownerId":null,"ownerExpiresAt":null,)"
               R"("queuedActionCount":0,"updatedAt":0})"),
      unreadable(R"({"adopted":null})"),
      unreadable(R"({"userId":null})"),
      unreadable(R"({"queuedActionCount":-1})"),
      unreadable(R"({"updatedAt":1.5})"),
      unreadable(R"({"ownerExpiresAt":1e3})"),
      unreadable(R"({"ownerId":null,"ownerId":"w"})", "ownerId"),
      unreadable(R"([1,2,3,4,5,6,7,8,9,10])"),
      unreadable(R"({}})"),
  });
}

TEST(StoredDocumentFormsTest, MurrelStore) {
  auto store = json::from_json<app_state::MurrelStore>(
      R"({"access":{},"binding":{"mode":"bound"},"status":{}})");
  ASSERT_TRUE(store) << store.error();
  const std::string written = json::to_json(*store);
  EXPECT_NE(written.find(R"("access":{"policy":"pairing","allowFrom":[]})"), std::string::npos)
      << written;
  EXPECT_NE(written.find(R"("binding":{"mode":"bound","workspaceId":null,"threadId":null,)"
                         R"("profileId":null,"sessionProfileId":null,"supplierId":null,)"
                         R"("realProviderOverride":null})"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find(R"("status":{"running":false,"polling":false,)"
                         R"("hiddenRouteApplyPending":false,"lastSyncAt":null,"lastError":null})"),
            std::string::npos)
      << written;
  check_forms<app_state::MurrelStore>({
      unreadable(R"({"binding":null})"),
      unreadable(R"({"binding":{"mode":null}})"),
      unreadable(R"({"access":{"policy":null}})"),
      unreadable(R"({"access":{"allowFrom":[1]}})"),
      unreadable(R"({"status":{"running":null}})"),
      unreadable(R"({"status":{"lastSyncAt":-1}})"),
      unreadable(R"({"status":{"lastSyncAt":1.5}})"),
      unreadable(R"({"status":{"running":true,"running":false}})", "running"),
  });
}

TEST(StoredDocumentFormsTest, StatusCardDocuments) {
  check_forms<app_state::StatusCardPluginStore>({
      reads_as("{}", R"({"layout":[],"plugins":{}})"),
      reads_as(R"({"plugins":{"b":{},"a":{"config":3},"a":{"config":{"b":1,"a":2}}}})",
               R"({"layout":[],"plugins":{"a":{"enabled":false,"refreshSec":null,)"
               R"("config":{"a":2,"b":1},"grantedPermissions":null},"b":{"enabled":false,)"
               R"("refreshSec":null,"config":null,"grantedPermissions":null}}})"),
      reads_as(R"({"plugins":{"p":{"config":"text","grantedPermissions":{}}}})",
               R"({"layout":[],"plugins":{"p":{"enabled":false,"refreshSec":null,)"
               R"("config":"text","grantedPermissions":{"networkDomains":[],)"
               R"("manifestVersion":null}}}})"),
      unreadable(R"({"plugins":{"p":{"enabled":null}}})"),
      unreadable(R"({"plugins":{"p":{"refreshSec":-1}}})"),
      unreadable(R"({"plugins":{"p":{"grantedPermissions":{"networkDomains":[null]}}}})"),
      unreadable(R"({"layout":[{"id":"p"}]})"),
  });
  check_forms<std::vector<app_state::StatusCardRuntimeSnapshot>>({
      reads_as("[]", "[]"),
      unreadable("{}", "a sequence"),
  });
}

TEST(StoredDocumentFormsTest, ChatTabsAndWindowLayout) {
  check_forms<app_state::PersistedChatTabsState>({
      reads_as("{}", R"({"activeTabId":null,"tabs":[],"updatedAt":0})"),
      reads_as(R"({"activeTabId":null})", R"({"activeTabId":null,"tabs":[],"updatedAt":0})"),
      unreadable(R"({"tabs":null})"),
      unreadable(R"({"updatedAt":null})"),
      unreadable(R"({"updatedAt":-1})"),
      unreadable(R"({"updatedAt":1.5})"),
  });
  check_forms<app_state::WindowLayoutStore>({
      reads_as("{}", R"({"version":0,"windows":[]})"),
      reads_as(R"({"version":7,"other":true})", R"({"version":7,"windows":[]})"),
      unreadable(R"({"windows":null})"),
      unreadable(R"({"version":null})"),
      unreadable(R"({"windows":[{"id":"main"}]})"),
  });
}

TEST(StoredDocumentFormsTest, WorkspaceAndThreadDocuments) {
  check_forms<app_state::SkillSettingsStore>({
      reads_as("{}", R"({"version":1,"workspaces":[],"updatedAt":0})"),
      reads_as("[]", R"({"version":1,"workspaces":[],"updatedAt":0})"),
      reads_as(R"({"version":7,"x":{"a":[[{"b":[]}]]}})",
               R"({"version":7,"workspaces":[],"updatedAt":0})"),
      unreadable(R"({"version":-1})"),
      unreadable(R"({"version":1.0})"),
      unreadable(R"({"version":4294967296})"),
      unreadable(R"({"version":1,"version":1})", "version"),
      unreadable(R"({} {})"),
  });
  check_forms<app_state::ModelInstructionsThreadStore>({
      reads_as(R"({"revision":3,"entries":[]})", R"({"revision":3,"entries":[]})"),
      unreadable(R"({"revision":3,"entries":[],"updatedAt":5})",
                 "unknown field `updatedAt`, expected `revision` or `entries`"),
  });
  check_forms<app_state::ThreadListCacheStore>({
      reads_as("{}", R"({"entries":[]})"),
      reads_as(R"({"entries":[]})", R"({"entries":[]})"),
      unreadable(R"({"entries":null})"),
      unreadable(R"({"entries":[{"workspaceId":"a","updatedAt":1},{"workspaceId":"b"}]})",
                 "updatedAt"),
  });
  // An entry handed over by the front end as a JSON value, in either form.
  auto entry = [](std::string_view text) {
    return json::from_value<app_state::ThreadListCacheEntry>(boost::json::parse(text));
  };
  ASSERT_TRUE(entry(R"(["w",5])"));
  EXPECT_EQ(json::to_json(*entry(R"(["w",5])")),
            R"({"workspaceId":"w","updatedAt":5,"threads":[]})");
  EXPECT_NE(entry(R"(["w"])").error().find("struct ThreadListCacheEntry with 3 elements"),
            std::string::npos);
  EXPECT_NE(entry(R"(["w",5,[],1])").error().find("fewer elements in array"), std::string::npos);
  EXPECT_NE(entry(R"({"updatedAt":5})").error().find("workspaceId"), std::string::npos);
  // 127 levels of values read; one more is refused; an ignored member
  // nested deeper is skipped.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  check_forms<app_state::SkillSettingsStore>({
      reads_as(R"({"x":)" + nested(200) + "}", R"({"version":1,"workspaces":[],"updatedAt":0})"),
  });
  check_forms<app_state::PetStore>({
      reads_as(R"({"snapshot":)" + nested(126) + "}",
               R"({"adopted":false,"userId":"desktop-pet","snapshot":)" + nested(126) +
                   R"(,"persistedRecord":null,"lastError":null,"ownerId":null,)"
                   R"("ownerExpiresAt":null,"queuedActionCount":0,"updatedAt":0})"),
      unreadable(R"({"snapshot":)" + nested(127) + "}"),
  });
}

TEST(StoredDocumentFormsTest, ProviderSupplierAndZelmStores) {
  check_forms<app_state::ProviderStore>({
      reads_as("{}", R"({"providers":[],"activeId":null})"),
      reads_as(R"({"activeId":null,"suppliers":[1]})", R"({"providers":[],"activeId":null})"),
      reads_as(R"({"activeId":"nobody"})", R"({"providers":[],"activeId":"nobody"})"),
      unreadable(R"({"activeId":5})"),
  });
  check_forms<app_state::SupplierStore>({
      reads_as("{}", R"({"suppliers":[]})"),
      unreadable(R"({"suppliers":null})"),
  });
  auto zelm = json::from_json<app_state::ZelmStore>("{}");
  ASSERT_TRUE(zelm) << zelm.error();
  EXPECT_EQ(zelm->runtime.binary_mode, "bundled");
  EXPECT_EQ(zelm->runtime.unsupported_multimodal_policy, "fail");
  EXPECT_EQ(zelm->runtime.health_path, "/zazava/admin/health");
  EXPECT_TRUE(zelm->suppliers.empty());
  auto positional = json::from_json<app_state::ZelmStore>(R"([{"binaryMode":"path"}])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->runtime.binary_mode, "path");
  EXPECT_EQ(positional->updated_at, 0u);
}

TEST(StoredDocumentFormsTest, McpServerStore) {
  check_forms<app_state::McpServerStore>({
      reads_as("{}", R"({"version":1,"servers":[],"updatedAt":0})"),
      reads_as(R"({"version":2,"extra":{}})", R"({"version":2,"servers":[],"updatedAt":0})"),
      reads_as(R"({"servers":[]})", R"({"version":1,"servers":[],"updatedAt":0})"),
      unreadable(R"({"servers":null})"),
  });
}

}  // namespace
}  // namespace zazava::app
