#include "desktop/settings/settings_document.h"

#include <gtest/gtest.h>

#include "common/util/atomic_file.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/tests/app_state_db_fixture.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/tests/settings_samples.h"

namespace zazava::settings {
namespace {

class SettingsDocumentTest : public app_state::AppStateDbFixture {
 protected:
  std::optional<std::string> stored_text() {
    return app_state::load_app_state_document_text(*pool_, kAppSettingsDocumentKey).value();
  }
  void store_text(std::string_view text) {
    ASSERT_TRUE(app_state::save_app_state_document_text(*pool_, kAppSettingsDocumentKey, text, 1));
  }
};

TEST_F(SettingsDocumentTest, RoundTripsAllFieldsThroughTheStore) {
  const auto original = testing::every_field_set();
  ASSERT_TRUE(save_app_settings_document(*pool_, original, 1'700'000'000'000));
  EXPECT_EQ(stored_text(), app_settings_to_json(original));
  const auto loaded = load_app_settings_document(*pool_);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ(**loaded, original);

  // A later save replaces the whole record.
  ASSERT_TRUE(save_app_settings_document(*pool_, AppSettings{}, 1'700'000'000'001));
  EXPECT_EQ(load_app_settings_document(*pool_).value(), AppSettings{});
}

TEST_F(SettingsDocumentTest, NoDocumentIsNoneAndStartsWithTheDefaultRecord) {
  const auto loaded = load_app_settings_document(*pool_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, std::nullopt);
  EXPECT_EQ(load_startup_app_settings(*pool_), default_app_settings());
  EXPECT_EQ(stored_text(), std::nullopt);
}

TEST_F(SettingsDocumentTest, AnUnreadableDocumentFailsAndKeepsItsText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"wrapTabs":true,"wrapTabs":false})", "duplicate field `wrapTabs` at line 1 column 27"},
      {R"({"appTheme":"dark")", "EOF while parsing an object at line 1 column 18"},
      {R"({"mobileGatewayLanPort":"6767"})",
       "invalid type: string \"6767\", expected u16 at line 1 column 30"},
  };
  for (const auto& [text, cause] : cases) {
    store_text(text);
    const auto loaded = load_app_settings_document(*pool_);
    ASSERT_FALSE(loaded) << text;
    EXPECT_EQ(loaded.error(),
              "Failed to parse app-state document `app_settings` JSON: " + std::string(cause));
    // Start-up carries on with the default record and leaves the text alone.
    EXPECT_EQ(load_startup_app_settings(*pool_), default_app_settings());
    EXPECT_EQ(stored_text(), text);
  }
}

TEST_F(SettingsDocumentTest, AnOldDocumentGetsLanAccessAtStartUp) {
  store_text(R"({"mobileGatewayLanEnabled":false,"appTheme":"dark"})");
  const auto loaded = load_app_settings_document(*pool_).value();
  EXPECT_FALSE(loaded->mobile_gateway_lan_preference_initialized);
  const auto started = load_startup_app_settings(*pool_);
  EXPECT_TRUE(started.mobile_gateway_lan_enabled);
  EXPECT_TRUE(started.mobile_gateway_lan_preference_initialized);
  EXPECT_EQ(started.app_theme, "dark");
}

TEST_F(SettingsDocumentTest, TheOlderSettingsFileReadsOrSaysWhyNot) {
  const auto file = root_ / "settings.json";
  EXPECT_EQ(read_app_settings_file(file).value(), default_app_settings());

  ASSERT_TRUE(write_file_atomically(file, R"({"appTheme":"light"})"));
  EXPECT_EQ(read_app_settings_file(file).value().app_theme, "light");

  ASSERT_TRUE(write_file_atomically(file, R"({"appTheme":1})"));
  EXPECT_EQ(read_app_settings_file(file).error(),
            "invalid type: integer `1`, expected a string at line 1 column 13");

  // A folder in its place cannot be read as text.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_FALSE(read_app_settings_file(file));
}

}  // namespace
}  // namespace zazava::settings
