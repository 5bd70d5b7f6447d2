// The stored workspace record's JSON forms and the front end's view of it.

#include "desktop/workspaces/workspace_records.h"

#include <gtest/gtest.h>

namespace zazava::workspaces {
namespace {

using app_state::WorkspaceEntry;

TEST(WorkspaceEntryJson, ObjectAndArrayFormsWithTheirDefaultsAndErrors) {
  auto object = json::from_json<WorkspaceEntry>(R"({"id":"w","name":"n","path":"/p","extra":1})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->created_at, 0u);
  EXPECT_FALSE(object->codex_bin);
  EXPECT_EQ(json::to_json(*object),
            R"({"id":"w","name":"n","path":"/p","createdAt":0,"pinned":false,"codexBin":null,)"
            R"("defaultProfileId":null,"threadProfilePreferences":[],"importedThreads":[],)"
            R"("hiddenThreadIds":[],"pinnedThreadIds":[]})");
  auto array = json::from_json<WorkspaceEntry>(R"(["w","n","/p"])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, *object);

  auto short_array = json::from_json<WorkspaceEntry>(R"(["w","n"])");
  ASSERT_FALSE(short_array);
  EXPECT_NE(short_array.error().find("struct WorkspaceEntry with 11 elements"), std::string::npos);
  EXPECT_FALSE(
      json::from_json<WorkspaceEntry>(R"(["w","n","/p",0,false,null,null,[],[],[],[],"twelfth"])"));
  EXPECT_FALSE(json::from_json<WorkspaceEntry>(R"({"id":"w","name":"n"})"));
  EXPECT_FALSE(json::from_json<WorkspaceEntry>(R"({"id":"w","name":"n","name":"m","path":"/p"})"));
  EXPECT_FALSE(json::from_json<WorkspaceEntry>(
      R"({"id":"w","name":"n","path":"/p","pinnedThreadIds":null})"));
  EXPECT_TRUE(
      json::from_json<WorkspaceEntry>(R"({"id":"w","name":"n","path":"/p","codexBin":null})"));
  auto not_record = json::from_json<WorkspaceEntry>("3");
  ASSERT_FALSE(not_record);
  EXPECT_NE(not_record.error().find("struct WorkspaceEntry"), std::string::npos);
  // An imported thread needs its required members.
  EXPECT_FALSE(json::from_json<WorkspaceEntry>(
      R"({"id":"w","name":"n","path":"/p","importedThreads":[{"threadId":"t"}]})"));
}

TEST(WorkspaceInfo, InternalAndConnectedFollowTheIdAndTheSessions) {
  WorkspaceEntry entry;
  entry.id = "__zazava_internal_";
  EXPECT_TRUE(workspace_info_from_entry(entry, {}).internal);
  entry.id = "__ZAZAVA_INTERNAL_x";
  EXPECT_FALSE(workspace_info_from_entry(entry, {}).internal);
  entry.id = "x__zazava_internal_";
  EXPECT_FALSE(workspace_info_from_entry(entry, {}).internal);
  auto info = workspace_info_from_entry(entry, {"p", "p"});
  EXPECT_TRUE(info.connected);
  EXPECT_EQ(info.connected_profile_ids, (std::vector<std::string>{"p", "p"}));
  EXPECT_FALSE(workspace_info_from_entry(entry, {}).connected);
}

}  // namespace
}  // namespace zazava::workspaces
