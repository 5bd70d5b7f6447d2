#include "desktop/settings/settings_commands.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/app_state_db/document_store.h"
#include "desktop/app_state_db/tests/app_state_db_fixture.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_document.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::settings {
namespace {

constexpr std::string_view kVantorRefusal =
    "Vantor instructions cannot be cleared while one or more threads have Vantor enabled";

// The desktop around the settings commands, as far as they reach it: the
// real app-state store, and hooks that record their calls and can fail.
class SettingsCommandsTest : public app_state::AppStateDbFixture {
 protected:
  void SetUp() override {
    AppStateDbFixture::SetUp();
    state_.emplace(default_app_settings());
    hooks_.check_model_instructions =
        [this](const std::optional<std::string>& text) -> std::expected<void, std::string> {
      record("check:" + text.value_or("<none>"));
      // Threads have Vantor enabled: the text may change but not go away.
      if (!text) return std::unexpected(std::string(kVantorRefusal));
      return {};
    };
    hooks_.sync_explorer_context_menu = [this](bool enabled) -> std::expected<void, std::string> {
      record(enabled ? "menu:on" : "menu:off");
      if (menu_error_) return std::unexpected(*menu_error_);
      return {};
    };
    hooks_.sync_dynamic_island = [this](bool enabled) -> std::expected<void, std::string> {
      record(enabled ? "island:on" : "island:off");
      if (island_error_) return std::unexpected(*island_error_);
      return {};
    };
    hooks_.emit_to_all_windows = [this](std::string_view event, const std::string& payload) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(std::string(event), payload);
    };
  }

  SettingsCommandContext context() { return {*state_, *pool_, hooks_}; }

  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::optional<AppSettings> stored() { return load_app_settings_document(*pool_).value(); }

  // Every later write of app_settings fails inside SQLite, as a full disk would.
  void make_saves_fail() {
    exec(
        "CREATE TRIGGER refuse_settings BEFORE INSERT ON app_documents "
        "WHEN NEW.key = 'app_settings' BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  }

  // A state where the previous change stored `settings`.
  void start_from(const AppSettings& settings) {
    state_.emplace(settings);
    ASSERT_TRUE(save_app_settings_document(*pool_, settings, 1));
  }

  std::optional<SettingsState> state_;
  SettingsHooks hooks_;
  std::optional<std::string> menu_error_;
  std::optional<std::string> island_error_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<std::pair<std::string, std::string>> events_;
};

TEST_F(SettingsCommandsTest, UpdateNormalisesStoresAppliesAndAnnounces) {
  auto wanted = default_app_settings();
  wanted.app_theme = " Dark ";
  wanted.windows_explorer_context_menu_enabled = true;
  wanted.browser_extensions_enabled = false;
  wanted.codex_vantor_instructions = "  be brief ";

  const auto result = update_app_settings(context(), wanted);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->app_theme, "dark");
  EXPECT_EQ(result->codex_vantor_instructions, "be brief");
  EXPECT_EQ(*result, normalize_app_settings(wanted));

  EXPECT_EQ(get_app_settings(*state_), *result);
  EXPECT_EQ(stored(), *result);
  EXPECT_FALSE(state_->browser_extensions_enabled());
  EXPECT_EQ(calls_, (std::vector<std::string>{"check:be brief", "menu:on", "island:off"}));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].first, "zazava://app-settings-updated");
  EXPECT_EQ(events_[0].second, app_settings_to_json(*result));
}

TEST_F(SettingsCommandsTest, UnchangedValuesCallNoCheckAndNoMenuSync) {
  // The current instructions are none and threads have Vantor enabled; a
  // record that leaves them none is not checked. The island is synced anyway.
  auto wanted = default_app_settings();
  wanted.wrap_tabs = true;
  ASSERT_TRUE(update_app_settings(context(), wanted));
  EXPECT_EQ(calls_, std::vector<std::string>{"island:off"});
}

TEST_F(SettingsCommandsTest, RefusedInstructionsChangeNothing) {
  auto current = normalize_app_settings(default_app_settings());
  current.codex_vantor_instructions = "keep me";
  start_from(current);

  auto wanted = current;
  wanted.codex_vantor_instructions = "   ";  // blank: cleared
  wanted.windows_explorer_context_menu_enabled = true;
  const auto result = update_app_settings(context(), wanted);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kVantorRefusal);
  EXPECT_EQ(get_app_settings(*state_), current);
  EXPECT_EQ(stored(), current);
  EXPECT_EQ(calls_, std::vector<std::string>{"check:<none>"});
  EXPECT_TRUE(events_.empty());

  // Preview is refused the same way.
  EXPECT_EQ(preview_app_settings(context(), wanted).error(), kVantorRefusal);
  EXPECT_EQ(get_app_settings(*state_), current);
}

TEST_F(SettingsCommandsTest, AFailedMenuSyncChangesNothing) {
  const auto current = normalize_app_settings(default_app_settings());
  start_from(current);
  menu_error_ = "failed to write the file manager action";
  auto wanted = current;
  wanted.windows_explorer_context_menu_enabled = true;
  wanted.app_theme = "dark";
  const auto result = update_app_settings(context(), wanted);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), *menu_error_);
  EXPECT_EQ(get_app_settings(*state_), current);
  EXPECT_EQ(stored(), current);
  EXPECT_TRUE(events_.empty());
}

TEST_F(SettingsCommandsTest, AFailedSavePutsEverythingBack) {
  auto current = normalize_app_settings(default_app_settings());
  start_from(current);
  make_saves_fail();

  auto wanted = current;
  wanted.windows_explorer_context_menu_enabled = true;
  wanted.browser_extensions_enabled = false;
  wanted.app_theme = "light";
  const auto result = update_app_settings(context(), wanted);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Failed to write app-state document `app_settings`: "))
      << result.error();
  EXPECT_NE(result.error().find("disk is full"), std::string::npos) << result.error();
  EXPECT_EQ(get_app_settings(*state_), current);
  EXPECT_TRUE(state_->browser_extensions_enabled());
  EXPECT_EQ(stored(), current);
  // The menu was switched on, then back off.
  EXPECT_EQ(calls_, (std::vector<std::string>{"menu:on", "menu:off"}));
  EXPECT_TRUE(events_.empty());
}

TEST_F(SettingsCommandsTest, AFailedIslandSyncAfterTheSaveKeepsTheNewRecordButSendsNoEvent) {
  island_error_ = "island window is gone";
  auto wanted = default_app_settings();
  wanted.dynamic_island_enabled = true;
  const auto result = update_app_settings(context(), wanted);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), *island_error_);
  const auto normalised = normalize_app_settings(wanted);
  EXPECT_EQ(get_app_settings(*state_), normalised);
  EXPECT_EQ(stored(), normalised);
  EXPECT_TRUE(events_.empty());
}

TEST_F(SettingsCommandsTest, PreviewIsCurrentUntilTheNextStartButNeverStored) {
  const auto saved = normalize_app_settings(default_app_settings());
  start_from(saved);

  auto previewed = saved;
  previewed.windows_explorer_context_menu_enabled = true;
  previewed.app_zoom_scale = 1.3;
  const auto result = preview_app_settings(context(), previewed);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->app_zoom_scale, 1.25);
  EXPECT_EQ(get_app_settings(*state_), *result);
  EXPECT_EQ(stored(), saved);
  ASSERT_EQ(events_.size(), 1u);
  // No menu sync for a preview; and an update that keeps the previewed value
  // compares with the preview, so it syncs nothing either.
  EXPECT_EQ(calls_, std::vector<std::string>{"island:off"});
  ASSERT_TRUE(update_app_settings(context(), previewed));
  EXPECT_EQ(calls_, (std::vector<std::string>{"island:off", "island:off"}));

  // After a restart the stored record is current again.
  auto another = saved;
  another.app_theme = "dark";
  ASSERT_TRUE(preview_app_settings(context(), another));
  EXPECT_EQ(load_startup_app_settings(*pool_), apply_startup_corrections(*stored()));
  EXPECT_NE(stored()->app_theme, "dark");
}

TEST_F(SettingsCommandsTest, ConcurrentUpdatesApplyOneAfterTheOther) {
  constexpr int kWriters = 8;
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([this, i] {
      auto wanted = default_app_settings();
      wanted.onboarding_version = static_cast<std::uint32_t>(i + 1);
      ASSERT_TRUE(update_app_settings(context(), wanted));
    });
  }
  for (auto& writer : writers)
    writer.join();

  // Each window saw every change, in the order they were applied; the last
  // one is what memory and the store hold.
  ASSERT_EQ(events_.size(), static_cast<std::size_t>(kWriters));
  std::map<std::uint32_t, int> seen;
  for (const auto& [name, payload] : events_)
    ++seen[read_app_settings_json(payload).value().onboarding_version];
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters));
  const auto last = read_app_settings_json(events_.back().second).value();
  EXPECT_EQ(get_app_settings(*state_), last);
  EXPECT_EQ(stored(), last);
}

TEST(SystemLocaleTest, TakesTheFirstPreferredLanguageOrEnglish) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string_view expected;
  };
  const Case cases[] = {
      {{}, "en-US"},
      {{{"LANG", "C"}}, "en-US"},
      {{{"LANG", "POSIX"}, {"LANGUAGE", ""}}, "en-US"},
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR@euro"}}, "fr-FR"},
      {{{"LANG", "de_DE"}, {"LC_ALL", "zh_CN.UTF-8"}}, "zh-CN"},
      {{{"LANG", "de_DE"}, {"LANGUAGE", "pt_BR:en"}}, "pt-BR"},
      {{{"LANGUAGE", ":C:ja"}}, "ja"},
  };
  for (const auto& c : cases) {
    const auto locale = get_system_locale([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(locale, c.expected);
  }
}

}  // namespace
}  // namespace zazava::settings
