// The written forms of the small feature records: every member present in
// field order, null for absent or non-finite values, and the two members of
// a skill setting that are left out instead.

#include <gtest/gtest.h>

#include <limits>

#include "common/json/record.h"
#include "desktop/app_state_db/feature_records.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::app_state {
namespace {

using json::to_json;

TEST(FeatureRecordsTest, AbsentAndNonFiniteNumbersAreNullAndMembersStay) {
  SkinThemeArt art;
  art.safe_area = "left";
  art.task_mode = "banner";
  EXPECT_EQ(to_json(art), R"({"focusX":null,"focusY":null,"safeArea":"left","taskMode":"banner"})");
  art.focus_x = 0.25;
  art.focus_y = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_json(art), R"({"focusX":0.25,"focusY":null,"safeArea":"left","taskMode":"banner"})");

  SkinThemeAnalysis analysis{640, 480, std::numeric_limits<double>::quiet_NaN(), "#aabbcc",
                             "#10100f", 0.5, 0.75, "center", "ambient"};
  EXPECT_EQ(to_json(analysis),
            R"({"width":640,"height":480,"averageLuminance":null,"accent":"#aabbcc",)"
            R"("accentInk":"#10100f","focusX":0.5,"focusY":0.75,"safeArea":"center",)"
            R"("taskMode":"ambient"})");

  SkinThemePalette palette;
  palette.accent = "#ff0000";
  EXPECT_EQ(to_json(palette),
            R"({"background":null,"panel":null,"panelAlt":null,"accent":"#ff0000",)"
            R"("accentAlt":null,"secondary":null,"highlight":null,"text":null,"muted":null,)"
            R"("line":null})");

  EXPECT_EQ(to_json(ThreadTelemetryUpdatedEvent{"w", "t", "u", std::nullopt}),
            R"({"workspaceId":"w","threadId":"t","turnId":"u","completedAtMs":null})");
  EXPECT_EQ(to_json(ThreadTelemetryUpdatedEvent{"w", "t", "u", 18446744073709551615ull}),
            R"({"workspaceId":"w","threadId":"t","turnId":"u","completedAtMs":18446744073709551615})");
}

TEST(FeatureRecordsTest, DataPackageRecordsKeepTheirOrder) {
  EXPECT_EQ(to_json(DataThreadRemap{"t1", "w1", "/old", "/new", "needsThreadMapping"}),
            R"({"threadId":"t1","workspaceId":"w1","sourceCwd":"/old","targetCwd":"/new",)"
            R"("status":"needsThreadMapping"})");
  EXPECT_EQ(to_json(DataPackageSource{"linux", "0.1.0", "/h/.codex", "/h/data"}),
            R"({"os":"linux","appVersion":"0.1.0","codexHome":"/h/.codex","appDataDir":"/h/data"})");
  EXPECT_EQ(to_json(DataPackageCounts{1, 2, 3, 4, 5, 6}),
            R"({"workspaceCount":1,"threadCount":2,"workspaceThreadCount":3,"rolloutCount":4,)"
            R"("missingRolloutCount":5,"documentCount":6})");
}

TEST(FeatureRecordsTest, SkillSettingLeavesOutAbsentPathAndName) {
  SkillSettingEntry entry;
  entry.enabled = true;
  entry.updated_at = 7;
  EXPECT_EQ(to_json(entry), R"({"enabled":true,"updatedAt":7})");
  entry.name = "lint";
  EXPECT_EQ(to_json(entry), R"({"name":"lint","enabled":true,"updatedAt":7})");
  WorkspaceSkillSettings settings{"w", {entry}, 9};
  EXPECT_EQ(to_json(settings),
            R"({"workspaceId":"w","entries":[{"name":"lint","enabled":true,"updatedAt":7}],)"
            R"("updatedAt":9})");
}

}  // namespace
}  // namespace zazava::app_state
