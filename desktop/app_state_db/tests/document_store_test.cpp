#include "desktop/app_state_db/document_store.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include "desktop/app_state_db/tests/app_state_db_fixture.h"

namespace zazava::app_state {
namespace {

class DocumentStoreTest : public AppStateDbFixture {
 protected:
  std::string rows() {
    auto connection = pool_->acquire();
    SQLite::Statement query(**connection,
                            "SELECT group_concat(key || '=' || value_json || '@' || updated_at_ms, "
                            "';') FROM (SELECT * FROM app_documents ORDER BY key)");
    query.executeStep();
    return query.getColumn(0).isNull() ? "" : query.getColumn(0).getString();
  }
};

TEST_F(DocumentStoreTest, AKeyNeverSavedIsAbsent) {
  const auto loaded = load_app_state_document_text(*pool_, "app_settings");
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, std::nullopt);
}

TEST_F(DocumentStoreTest, ASecondSaveReplacesTextAndTime) {
  ASSERT_TRUE(save_app_state_document_text(*pool_, "pet_store", R"({"a":1})", 100));
  ASSERT_TRUE(save_app_state_document_text(*pool_, "pet_store", R"({"a":2})", 200));
  EXPECT_EQ(rows(), R"(pet_store={"a":2}@200)");
  EXPECT_EQ(load_app_state_document_text(*pool_, "pet_store").value(), R"({"a":2})");
}

TEST_F(DocumentStoreTest, KeysAreTrimmedOfUnicodeWhiteSpaceButKeepTheirCase) {
  ASSERT_TRUE(save_app_state_document_text(*pool_, "\u3000app_settings\t", "{}", 1));
  EXPECT_EQ(rows(), "app_settings={}@1");
  EXPECT_EQ(load_app_state_document_text(*pool_, "  app_settings \u00A0").value(), "{}");
  EXPECT_EQ(load_app_state_document_text(*pool_, "App_Settings").value(), std::nullopt);
}

TEST_F(DocumentStoreTest, ABlankKeyIsRefusedWithoutTouchingTheTable) {
  for (const char* key : {"", "   ", "\u2003\n"}) {
    const auto saved = save_app_state_document_text(*pool_, key, "{}", 1);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), "app-state document key is required");
  }
  EXPECT_EQ(rows(), "");
}

TEST_F(DocumentStoreTest, ALoadErrorShowsTheKeyAsPassed) {
  exec("ALTER TABLE app_documents RENAME TO app_documents_elsewhere");
  const auto loaded = load_app_state_document_text(*pool_, " app_settings ");
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().starts_with("Failed to read app-state document ` app_settings `: "))
      << loaded.error();
  EXPECT_NE(loaded.error().find("no such table: app_documents"), std::string::npos);
}

TEST_F(DocumentStoreTest, AValueThatIsNotTextIsADecodeError) {
  // TEXT affinity turns numbers into text; only a BLOB stays something else.
  exec("INSERT INTO app_documents VALUES ('blob', x'7B7D', 1)");
  const auto loaded = load_app_state_document_text(*pool_, "blob");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(),
            "Failed to decode app-state document `blob` row: mismatched types; column "
            "`value_json` holds BLOB, expected TEXT");
}

TEST_F(DocumentStoreTest, AFailedSaveLeavesTheEarlierDocument) {
  ASSERT_TRUE(save_app_state_document_text(*pool_, "zelm_store", R"({"v":1})", 1));
  // A trigger stands in for a file the statement cannot write.
  exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON app_documents "
      "BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END");
  const auto saved = save_app_state_document_text(*pool_, " zelm_store ", R"({"v":2})", 2);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Failed to write app-state document `zelm_store`: "))
      << saved.error();
  EXPECT_EQ(load_app_state_document_text(*pool_, "zelm_store").value(), R"({"v":1})");
  EXPECT_EQ(rows(), R"(zelm_store={"v":1}@1)");
}

}  // namespace
}  // namespace zazava::app_state
