// The written forms of the stored documents' records and of the answer
// records: member order, null for absent values, the one left-out member,
// canonical order inside free JSON values, and the readers' tolerance of
// members they do not know.

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "common/json/record.h"
#include "desktop/app_state_db/answer_records.h"
#include "desktop/app_state_db/app_state_document_record.h"
#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/mobile_review_records.h"
#include "desktop/app_state_db/mobile_speech_records.h"
#include "desktop/app_state_db/murrel_records.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"

namespace zazava::app_state {
namespace {

using json::to_json;

TEST(StoredRecordsTest, EmptyStoresWriteEveryMemberWithEmptyCollections) {
  EXPECT_EQ(thread_list_cache_store_to_json({}), R"({"entries":[]})");
  EXPECT_EQ(supplier_store_to_json({}), R"({"suppliers":[]})");
  EXPECT_EQ(to_json(ProviderStore{}), R"({"providers":[],"activeId":null})");
  EXPECT_EQ(to_json(PersistedChatTabsState{}), R"({"activeTabId":null,"tabs":[],"updatedAt":0})");
  EXPECT_EQ(to_json(WindowLayoutStore{}), R"({"version":0,"windows":[]})");
  EXPECT_EQ(to_json(MobileSpeechSettingsStore{}), R"({"version":0,"devices":{}})");
}

TEST(StoredRecordsTest, DefaultPetStoreIsFixed) {
  EXPECT_EQ(to_json(default_pet_store()),
            R"({"adopted":false,"userId":"desktop-pet","snapshot":null,"persistedRecord":null,)"
            R"("lastError":null,"ownerId":null,"ownerExpiresAt":null,"queuedActionCount":0,)"
            R"("updatedAt":0})");
}

TEST(StoredRecordsTest, ReadersSkipMembersTheyDoNotKnow) {
  const auto pet = json::from_json<PetStore>(
      R"({"adopted":true,"futureMember":{"deep":[1,2]},"userId":"u","queuedActionCount":3})");
  ASSERT_TRUE(pet) << pet.error();
  EXPECT_TRUE(pet->adopted);
  EXPECT_EQ(pet->user_id, "u");
  EXPECT_EQ(pet->queued_action_count, 3u);

  const auto binding =
      json::from_json<MurrelBindingState>(R"({"mode":"thread","extra":null,"threadId":"t"})");
  ASSERT_TRUE(binding) << binding.error();
  EXPECT_EQ(binding->thread_id, "t");
}

TEST(StoredRecordsTest, ChatTabDistinguishesAbsentFromEmptyAndNonFiniteNumbers) {
  PersistedChatTab tab;
  tab.message_scroll_top = std::numeric_limits<double>::quiet_NaN();
  tab.sidebar_scroll_top = std::numeric_limits<double>::infinity();
  const boost::json::value without = boost::json::parse(to_json(tab));
  EXPECT_TRUE(without.at("draftElements").is_null());
  EXPECT_EQ(without.at("messageQueue"), boost::json::array());
  EXPECT_TRUE(without.at("messageScrollTop").is_null());
  EXPECT_TRUE(without.at("sidebarScrollTop").is_null());

  tab.draft_elements.emplace();
  EXPECT_EQ(boost::json::parse(to_json(tab)).at("draftElements"), boost::json::array());
}

TEST(StoredRecordsTest, FreeJsonValuesAndMapsAreWrittenInByteOrder) {
  StatusCardPluginState state;
  state.config = boost::json::parse(R"({"z":1,"a":{"y":[{"d":1,"c":2}],"b":null},"Z":0})");
  std::map<std::string, StatusCardPluginState> plugins{{"b", {}}, {"a", state}};
  EXPECT_EQ(to_json(plugins),
            R"({"a":{"enabled":false,"refreshSec":null,"config":{"Z":0,"a":{"b":null,"y":)"
            R"([{"c":2,"d":1}]},"z":1},"grantedPermissions":null},"b":{"enabled":false,)"
            R"("refreshSec":null,"config":null,"grantedPermissions":null}})");
}

TEST(StoredRecordsTest, MurrelRecordsWriteAbsentTargetsAsNull) {
  MurrelThreadTarget target;
  target.workspace_id = "w";
  EXPECT_EQ(to_json(target),
            R"({"workspaceId":"w","threadId":"","profileId":"","sessionProfileId":null,)"
            R"("supplierId":null,"realProviderOverride":null})");
  EXPECT_EQ(to_json(std::optional<MurrelAccount>{}), "null");
  MurrelRuntimeStatus status;
  status.last_sync_at = 5;
  EXPECT_EQ(to_json(status), R"({"running":false,"polling":false,"hiddenRouteApplyPending":false,)"
                             R"("lastSyncAt":5,"lastError":null})");
}

TEST(StoredRecordsTest, TextsEscapeOnlyWhatJsonRequires) {
  MurrelAccount account;
  account.token = "a\"b\\c/d\b\t\n\f\r\x01\x1f\u00e9\u4e2d";
  const std::string text = to_json(account);
  EXPECT_EQ(text.substr(0, text.find(",\"baseUrl\"")),
            "{\"token\":\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u001f\u00e9\u4e2d\"");
}

TEST(AnswerRecordsTest, GitFileChangeLeavesOutAnAbsentOldPath) {
  WorkspaceGitFileChange renamed;
  renamed.path = "new.txt";
  renamed.old_path = "old.txt";
  EXPECT_EQ(to_json(renamed), R"({"path":"new.txt","oldPath":"old.txt","stagedStatus":null,)"
                              R"("unstagedStatus":null,"untracked":false})");
  WorkspaceGitFileChange added;
  added.path = "a.txt";
  added.staged_status = "A";
  EXPECT_EQ(to_json(added),
            R"({"path":"a.txt","stagedStatus":"A","unstagedStatus":null,"untracked":false})");
}

TEST(AnswerRecordsTest, SymphonyRecordsWriteSignsNullsAndEmptyLists) {
  SymphonyWorkUnit unit;
  unit.priority = -2;
  const boost::json::value with = boost::json::parse(to_json(unit));
  EXPECT_EQ(with.at("priority"), -2);
  EXPECT_EQ(with.at("labels"), boost::json::array());
  EXPECT_EQ(with.as_object().size(), 30u);
  EXPECT_EQ(with.as_object().begin()->key(), "childThreadId");
  unit.priority.reset();
  EXPECT_TRUE(boost::json::parse(to_json(unit)).at("priority").is_null());

  SymphonyEventRecord event;
  event.payload = boost::json::parse(R"({"b":1,"a":2})");
  EXPECT_EQ(to_json(event), R"({"seq":0,"rootThreadId":"","childThreadId":null,"eventType":"",)"
                            R"("payload":{"a":2,"b":1},"createdAt":0})");
}

TEST(AnswerRecordsTest, SymphonyBlockersLinksAndNotesWriteAbsentValuesAsNull) {
  SymphonyBlocker blocker{"b1", "c1", std::nullopt, "JIRA-7", std::nullopt, 1, 2};
  EXPECT_EQ(
      to_json(blocker),
      R"({"id":"b1","childThreadId":"c1","blockedByChildThreadId":null,)"
      R"("blockedByExternalRef":"JIRA-7","blockedStateSnapshot":null,"createdAt":1,"updatedAt":2})");
  SymphonyLink link{"l1", "c1", "pr", "https://example.test/1", std::nullopt, 3};
  EXPECT_EQ(to_json(link), R"({"id":"l1","childThreadId":"c1","kind":"pr",)"
                           R"("url":"https://example.test/1","title":null,"updatedAt":3})");
  SymphonyWorkUnitNote note{"n1", "c1", "handoff", "done", 4, 5};
  EXPECT_EQ(to_json(note), R"({"id":"n1","childThreadId":"c1","kind":"handoff","body":"done",)"
                           R"("createdAt":4,"updatedAt":5})");
}

MobileReviewFileState file_state(std::string key,
                                 MobileReviewScope scope = MobileReviewScope::unstaged) {
  MobileReviewFileState file;
  file.file_path = key + ".txt";
  file.key = std::move(key);
  file.scope = scope;
  return file;
}

TEST(MobileReviewRecordsTest, AbsentValuesAreLeftOutAndPresentOnesKeepTheirPlace) {
  MobileReviewComment bare;
  bare.id = "c1";
  bare.workspace_id = "w1";
  bare.file_path = "a.txt";
  bare.line_number = 3;
  bare.body = "why?";
  bare.side = "new";
  EXPECT_EQ(to_json(bare), R"({"id":"c1","workspaceId":"w1","filePath":"a.txt","source":"diff",)"
                           R"("lineNumber":3,"body":"why?","createdAtMs":0,"updatedAtMs":0,)"
                           R"("side":"new"})");
  MobileReviewComment full = bare;
  full.old_path = "old.txt";
  full.source = MobileReviewCommentSource::markdown;
  full.selected_text = "x";
  full.start_line = 2;
  full.sent_at_ms = 9;
  full.scope = MobileReviewScope::branch;
  full.diff_identity = "d";
  EXPECT_EQ(to_json(full),
            R"({"id":"c1","workspaceId":"w1","filePath":"a.txt","oldPath":"old.txt",)"
            R"("source":"markdown","selectedText":"x","startLine":2,"lineNumber":3,)"
            R"("body":"why?","createdAtMs":0,"updatedAtMs":0,"sentAtMs":9,)"
            R"("scope":"branch","diffIdentity":"d","side":"new"})");

  MobileReviewFileState file = file_state("a", MobileReviewScope::branch);
  EXPECT_EQ(to_json(file), R"({"key":"a","filePath":"a.txt","scope":"branch"})");
  file.old_path = "old.txt";
  EXPECT_EQ(to_json(file),
            R"({"key":"a","filePath":"a.txt","oldPath":"old.txt","scope":"branch"})");

  MobileReviewState state;
  EXPECT_EQ(to_json(state), R"({"version":1,"files":{}})");
  state.files["b"] = file_state("b");
  state.files["B"] = file_state("B");
  const std::string text = to_json(state);
  EXPECT_LT(text.find(R"("B":)"), text.find(R"("b":)")) << text;
  auto read = json::from_json<MobileReviewState>(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, state);
}

TEST(MobileReviewRecordsTest, StatesAreCheckedBeforeTheyAreStored) {
  MobileReviewState state;
  state.files["k"] = file_state("k");
  EXPECT_TRUE(check_mobile_review_state(state));
  struct Case {
    std::function<void(MobileReviewState&)> change;
    std::string error;
  } cases[] = {
      {[](MobileReviewState& s) { s.version = 2; }, "review state version must be 1"},
      {[](MobileReviewState& s) { s.files["k"].key = "other"; },
       "review state file keys must match their entries"},
      {[](MobileReviewState& s) {
         for (int n = 0; n <= 5000; ++n) {
           const std::string key = "f" + std::to_string(n);
           s.files[key] = file_state(key);
         }
       },
       "review state exceeds 5000 files"},
  };
  for (const auto& c : cases) {
    MobileReviewState changed = state;
    c.change(changed);
    auto checked = check_mobile_review_state(changed);
    ASSERT_FALSE(checked) << c.error;
    EXPECT_EQ(checked.error(), c.error);
  }
}

TEST(AnswerRecordsTest, WorkspaceEntryWritesEmptyListsAsArrays) {
  WorkspaceEntry entry;
  entry.id = "w";
  EXPECT_EQ(to_json(entry),
            R"({"id":"w","name":"","path":"","createdAt":0,"pinned":false,"codexBin":null,)"
            R"("defaultProfileId":null,"threadProfilePreferences":[],"importedThreads":[],)"
            R"("hiddenThreadIds":[],"pinnedThreadIds":[]})");
}

TEST(AppStateDocumentRecordTest, CarriesTheDocumentAsAValue) {
  AppStateDocumentRecord record;
  record.key = "pet_store";
  record.value_json = boost::json::parse(R"({"a":1})");
  record.updated_at_ms = 9;
  EXPECT_EQ(to_json(record), R"({"key":"pet_store","valueJson":{"a":1},"updatedAtMs":9})");
  EXPECT_EQ(json::to_json(record, json::TextWriter::Style::pretty),
            "{\n  \"key\": \"pet_store\",\n  \"valueJson\": {\n    \"a\": 1\n  },\n"
            "  \"updatedAtMs\": 9\n}");

  const auto from_array = json::from_json<AppStateDocumentRecord>(R"(["k",[true],-5])");
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array->value_json, boost::json::parse("[true]"));
  EXPECT_EQ(from_array->updated_at_ms, -5);
}

TEST(AppStateDocumentRecordTest, ReaderNamesWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"key":"k","valueJson":1})", "missing field `updatedAtMs` at line 1 column 25"},
      {R"({"key":"k","key":"j"})", "duplicate field `key` at line 1 column 16"},
      {R"("k")",
       "invalid type: string \"k\", expected struct AppStateDocumentRecord at line 1 "
       "column 3"},
  };
  for (const Case& c : cases) {
    const auto read = json::from_json<AppStateDocumentRecord>(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace zazava::app_state
