#include "desktop/app_state_db/legacy_import.h"

#include <stdlib.h>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/tests/app_state_db_fixture.h"

namespace zazava::app_state {
namespace {

TEST(LegacyImportSwitchTest, OnlyTheFourWordsTurnItOn) {
  for (const char* on : {"1", "true", "TRUE", " on ", "\u3000Yes\t"}) {
    EXPECT_TRUE(legacy_json_import_switch_is_on(on)) << on;
  }
  for (const char* off : {"", "0", "false", "no", "2", "enabled", "o n", "\xFFon"}) {
    EXPECT_FALSE(legacy_json_import_switch_is_on(off)) << off;
  }
  EXPECT_FALSE(legacy_json_import_switch_is_on(std::nullopt));
}

// Fake older files: what each "file" holds, and counts of what was read.
class LegacyImportTest : public AppStateDbFixture {
 protected:
  LegacyImportSources sources() {
    LegacyImportSources out;
    out.settings_and_providers = [this](const StoredSettingsAndProviders& stored) {
      ++reads_;
      stored_seen_ = stored;
      return SettingsAndProviderDocuments{R"({"settings":1})", R"({"providers":[]})",
                                          R"({"suppliers":[]})"};
    };
    out.documents.push_back(legacy_document<PetStore>(
        "pet_store",
        [this]() -> std::expected<std::optional<PetStore>, std::string> {
          ++reads_;
          return pet_file_;
        },
        default_pet_store));
    out.documents.push_back(legacy_document<WindowLayoutStore>(
        "window_layout",
        [this]() -> std::expected<std::optional<WindowLayoutStore>, std::string> {
          ++reads_;
          return layout_file_;
        },
        [] { return WindowLayoutStore{}; }));
    out.workspaces = [this]() -> std::expected<void, std::string> {
      ++reads_;
      return workspaces_result_;
    };
    return out;
  }

  std::string document(const std::string& key) {
    auto text = load_app_state_document_text(*pool_, key);
    return text && *text ? **text : "<none>";
  }

  int reads_ = 0;
  std::optional<StoredSettingsAndProviders> stored_seen_;
  std::expected<std::optional<PetStore>, std::string> pet_file_ = std::optional<PetStore>();
  std::expected<std::optional<WindowLayoutStore>, std::string> layout_file_ =
      std::optional<WindowLayoutStore>();
  std::expected<void, std::string> workspaces_result_;
};

TEST_F(LegacyImportTest, SwitchOffTouchesNothing) {
  ::unsetenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON");
  ASSERT_TRUE(import_legacy_json_stores(*pool_, sources()));
  ::setenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON", "no", 1);
  ASSERT_TRUE(import_legacy_json_stores(*pool_, sources()));
  EXPECT_EQ(reads_, 0);
  EXPECT_EQ(document("legacy_json_import_completed"), "<none>");

  ::setenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON", " TRUE ", 1);
  ASSERT_TRUE(import_legacy_json_stores(*pool_, sources()));
  EXPECT_EQ(document("legacy_json_import_completed"), "true");
  ::unsetenv("ZAZAVA_TEST_IMPORT_LEGACY_JSON");
}

TEST_F(LegacyImportTest, MissingFilesStoreEmptyRecordsAndSetTheMarker) {
  ASSERT_TRUE(import_legacy_json_stores_now(*pool_, sources()));
  EXPECT_EQ(document("app_settings"), R"({"settings":1})");
  EXPECT_EQ(document("provider_store"), R"({"providers":[]})");
  EXPECT_EQ(document("supplier_store"), R"({"suppliers":[]})");
  EXPECT_EQ(document("pet_store"), json::to_json(default_pet_store()));
  EXPECT_EQ(document("window_layout"), R"({"version":0,"windows":[]})");
  EXPECT_EQ(document("legacy_json_import_completed"), "true");

  // A second start reads the marker and nothing else.
  reads_ = 0;
  ASSERT_TRUE(import_legacy_json_stores_now(*pool_, sources()));
  EXPECT_EQ(reads_, 0);
}

TEST_F(LegacyImportTest, AFileReplacesTheDocumentButAMissingOneKeepsIt) {
  ASSERT_TRUE(save_app_state_document_text(*pool_, "pet_store", R"({"kept":true})", 1));
  ASSERT_TRUE(save_app_state_document_text(*pool_, "window_layout", R"({"old":1})", 1));
  ASSERT_TRUE(save_app_state_document_text(*pool_, "app_settings", R"({"mine":1})", 1));
  WindowLayoutStore from_file;
  from_file.version = 3;
  layout_file_ = std::optional<WindowLayoutStore>(from_file);
  pet_file_ = std::unexpected(std::string("expected value at line 1 column 1"));

  ASSERT_TRUE(import_legacy_json_stores_now(*pool_, sources()));
  EXPECT_EQ(document("pet_store"), R"({"kept":true})");
  EXPECT_EQ(document("window_layout"), R"({"version":3,"windows":[]})");
  ASSERT_TRUE(stored_seen_);
  EXPECT_EQ(stored_seen_->app_settings, R"({"mine":1})");
  EXPECT_EQ(stored_seen_->provider_store, std::nullopt);
}

TEST_F(LegacyImportTest, AMarkerThatIsNotABooleanStopsBeforeAnyRead) {
  for (const char* marker : {"1", R"("true")"}) {
    SCOPED_TRACE(marker);
    ASSERT_TRUE(save_app_state_document_text(*pool_, "legacy_json_import_completed", marker, 1));
    const auto result = import_legacy_json_stores_now(*pool_, sources());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(
        "Failed to parse app-state document `legacy_json_import_completed` JSON: invalid type"))
        << result.error();
    EXPECT_EQ(reads_, 0);
    EXPECT_EQ(document("app_settings"), "<none>");
  }
}

TEST_F(LegacyImportTest, AMarkerStoredFalseRunsTheWholeImport) {
  ASSERT_TRUE(save_app_state_document(*pool_, "legacy_json_import_completed", false, 1));
  ASSERT_TRUE(import_legacy_json_stores_now(*pool_, sources()));
  EXPECT_EQ(document("app_settings"), R"({"settings":1})");
  EXPECT_EQ(document("legacy_json_import_completed"), "true");
}

TEST_F(LegacyImportTest, AFailedSaveEndsTheImportAndLeavesTheMarkerAbsent) {
  exec(
      "CREATE TRIGGER refuse_pet BEFORE INSERT ON app_documents WHEN NEW.key = 'pet_store' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto result = import_legacy_json_stores_now(*pool_, sources());
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to write app-state document `pet_store`: "))
      << result.error();
  EXPECT_EQ(document("supplier_store"), R"({"suppliers":[]})");
  EXPECT_EQ(document("window_layout"), "<none>");
  EXPECT_EQ(document("legacy_json_import_completed"), "<none>");
}

TEST_F(LegacyImportTest, AFailedWorkspaceStepEndsTheImportWithItsText) {
  workspaces_result_ =
      std::unexpected(std::string("Failed to upsert app-state thread index `t`: x"));
  const auto result = import_legacy_json_stores_now(*pool_, sources());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to upsert app-state thread index `t`: x");
  EXPECT_EQ(document("window_layout"), R"({"version":0,"windows":[]})");
  EXPECT_EQ(document("legacy_json_import_completed"), "<none>");
}

TEST(LegacyStorePathsTest, JoinsTheFourteenNamesToTheFolder) {
  const auto paths = legacy_store_paths("/data");
  EXPECT_EQ(paths.workspaces, "/data/workspaces.json");
  EXPECT_EQ(paths.status_card_runtime_snapshots, "/data/status-card-runtime-snapshots.json");
  EXPECT_EQ(paths.window_layout, "/data/window-layout.json");
}

}  // namespace
}  // namespace zazava::app_state
