#include <gtest/gtest.h>

#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/tests/app_state_db_fixture.h"

namespace zazava::app_state {
namespace {

using TypedDocumentStoreTest = AppStateDbFixture;

PersistedChatTab sample_tab() {
  PersistedChatTab tab;
  tab.id = "tab-1";
  tab.workspace_id = "w";
  tab.workspace_name = "Work \"space\"";
  tab.workspace_path = "/home/u/work";
  tab.profile_id = "__default__";
  tab.label = "Chat";
  tab.message_scroll_top = 12.5;
  tab.message_queue.push_back(boost::json::value{{"text", "hi"}});
  return tab;
}

TEST_F(TypedDocumentStoreTest, ARecordRoundTripsAsCompactText) {
  PersistedChatTabsState state;
  state.active_tab_id = "tab-1";
  state.tabs.push_back(sample_tab());
  state.updated_at = 1700000000000;
  ASSERT_TRUE(save_app_state_document(*pool_, "persisted_chat_tabs", state, 42));

  const auto text = load_app_state_document_text(*pool_, "persisted_chat_tabs");
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text,
            R"({"activeTabId":"tab-1","tabs":[{"id":"tab-1","workspaceId":"w","workspaceName":)"
            R"("Work \"space\"","workspacePath":"/home/u/work","threadId":null,)"
            R"("threadBootstrapThreadId":null,"profileId":"__default__","supplierId":null,)"
            R"("realProviderOverride":null,"serviceTier":null,"hostWindowId":"main",)"
            R"("windowMode":"main","label":"Chat","accessMode":null,"draft":null,)"
            R"("draftElements":null,"messageScrollTop":12.5,"sidebarScrollTop":null,)"
            R"("terminalRuntimeModeOverride":null,"browserCurrentUrl":null,)"
            R"("browserAudioMuted":false,"browserSharedWithSideChats":false,)"
            R"("messageQueue":[{"text":"hi"}],"queueAutoDrainPaused":false,"tabColor":null}],)"
            R"("updatedAt":1700000000000})");

  const auto loaded =
      load_app_state_document<PersistedChatTabsState>(*pool_, " persisted_chat_tabs ");
  ASSERT_TRUE(loaded && *loaded) << loaded.error();
  EXPECT_EQ(**loaded, state);
}

TEST_F(TypedDocumentStoreTest, OnlyWhiteSpaceMayFollowTheValue) {
  exec(
      "INSERT INTO app_documents VALUES ('ok', '{}' || char(32, 10, 13, 9), 1), "
      "('trailing', '{} x', 1)");
  const auto ok = load_app_state_document<PersistedChatTabsState>(*pool_, "ok");
  ASSERT_TRUE(ok && *ok) << ok.error();
  EXPECT_EQ(**ok, PersistedChatTabsState{});

  const auto trailing = load_app_state_document<PersistedChatTabsState>(*pool_, "trailing");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error(),
            "Failed to parse app-state document `trailing` JSON: trailing characters at line 1 "
            "column 4");
}

TEST_F(TypedDocumentStoreTest, TextOfAnotherFormIsAParseErrorAndStaysStored) {
  exec(R"(INSERT INTO app_documents VALUES ('window_layout', '{"version":-1}', 7))");
  const auto loaded = load_app_state_document<WindowLayoutStore>(*pool_, "window_layout");
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().starts_with(
      "Failed to parse app-state document `window_layout` JSON: invalid value: integer `-1`"))
      << loaded.error();
  EXPECT_EQ(load_app_state_document_text(*pool_, "window_layout").value(), R"({"version":-1})");
}

TEST_F(TypedDocumentStoreTest, DeeplyNestedTextIsRefused) {
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  exec("INSERT INTO app_documents VALUES ('deep', '" + deep + "', 1)");
  const auto loaded = load_app_state_document<boost::json::value>(*pool_, "deep");
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().find("recursion limit exceeded"), std::string::npos) << loaded.error();
}

TEST_F(TypedDocumentStoreTest, AMarkerThatIsNotABooleanIsAParseError) {
  ASSERT_TRUE(save_app_state_document(*pool_, "legacy_json_import_completed", 1, 1));
  const auto loaded = load_app_state_document<bool>(*pool_, "legacy_json_import_completed");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "Failed to parse app-state document `legacy_json_import_completed` JSON: invalid "
            "type: integer `1`, expected a boolean at line 1 column 1");
}

TEST_F(TypedDocumentStoreTest, ABlankKeyIsRefusedForTypedSavesToo) {
  const auto saved = save_app_state_document(*pool_, " \t", PersistedChatTabsState{}, 1);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "app-state document key is required");
}

}  // namespace
}  // namespace zazava::app_state
