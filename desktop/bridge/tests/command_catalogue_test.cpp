#include "desktop/bridge/command_catalogue.h"

#include "common/json/record.h"
#include "common/util/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace zazava::bridge {
namespace {

TEST(CommandCatalogue, HoldsEveryCommandOnceWithItsKind) {
  const auto commands = command_catalogue();
  // 428 commands the windows may call, and one the dispatcher knows but the
  // permission set grants to nobody.
  EXPECT_EQ(commands.size(), 429u);
  std::size_t direct = 0;
  std::size_t granted = 0;
  for (const auto& command : commands) {
    ASSERT_EQ(find_command(command.name), &command);
    direct += command.kind == CommandKind::direct;
    granted += command.access != Access::nobody;
  }
  EXPECT_EQ(direct, 10u);
  EXPECT_EQ(granted, 428u);
  EXPECT_EQ(find_command("get_sentry_dsn")->access, Access::nobody);
  EXPECT_EQ(find_command("browser_host_page_event")->access, Access::app_windows_and_browser_host);
  EXPECT_EQ(granted_plugin_commands().size(), 140u);
}

TEST(CommandCatalogue, MatchesNamesExactlyByteForByte) {
  ASSERT_NE(find_command("app_quit"), nullptr);
  for (std::string_view near_miss : std::initializer_list<std::string_view>{
           "App_quit", "app_quit ", std::string_view("app_quit\0", 9), "app_qui", "app_quitt", "",
           "a_name_much_longer_than_any_command_of_the_catalogue_could_ever_be"}) {
    EXPECT_EQ(find_command(near_miss), nullptr) << near_miss;
  }
}

TEST(CommandCatalogue, ArgumentsKeepTheirOrderAndMarks) {
  const auto* command = find_command("switch_thread_runtime");
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(command->arguments.size(), 14u);
  EXPECT_EQ(command->arguments[0].key, "workspaceId");
  EXPECT_FALSE(command->arguments[0].optional);
  EXPECT_EQ(command->arguments[12].key, "releaseOldSession");
  EXPECT_FALSE(command->arguments[12].optional);
  EXPECT_EQ(command->arguments[12].type, ArgumentType::boolean);
  EXPECT_TRUE(command->arguments[13].optional);

  const auto* update = find_command("update_provider_store");
  ASSERT_EQ(update->arguments.size(), 1u);
  EXPECT_EQ(update->arguments[0].type, ArgumentType::record);
  EXPECT_EQ(update->arguments[0].record_name, "ProviderStore");
  EXPECT_EQ(find_command("browser_host_page_event")->injected, Injected::webview);
  EXPECT_EQ(find_command("dictation_start")->injected, Injected::voice);
}

// The front end's build generates the windows' permission set from its own
// list of the commands; both lists must name the same commands.
struct FrontEndGroup {
  std::string group;
  std::vector<std::string> commands;
};
struct FrontEndCatalogue {
  std::vector<std::string> direct_commands;
  std::vector<FrontEndGroup> groups;
};

}  // namespace
}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::FrontEndGroup> {
  static constexpr std::string_view name = "FrontEndGroup";
  static constexpr auto fields =
      std::tuple{field("group", &zazava::bridge::FrontEndGroup::group),
                 field("commands", &zazava::bridge::FrontEndGroup::commands)};
};
template <>
struct zazava::json::RecordTraits<zazava::bridge::FrontEndCatalogue> {
  static constexpr std::string_view name = "FrontEndCatalogue";
  static constexpr auto fields =
      std::tuple{field("directCommands", &zazava::bridge::FrontEndCatalogue::direct_commands),
                 field("groups", &zazava::bridge::FrontEndCatalogue::groups)};
};

namespace zazava::bridge {
namespace {

TEST(CommandCatalogue, AgreesWithTheFrontEndsPermissionSource) {
  const std::filesystem::path path =
      std::filesystem::path(ZAZAVA_SOURCE_DIR) / "web" / "context" / "commands.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no front-end command list in this tree";
  auto text = read_file(path);
  ASSERT_TRUE(text) << text.error();
  auto front_end = json::from_json<FrontEndCatalogue>(*text);
  ASSERT_TRUE(front_end) << front_end.error();
  std::set<std::string> theirs;
  for (const auto& group : front_end->groups)
    theirs.insert(group.commands.begin(), group.commands.end());
  std::set<std::string> ours;
  std::set<std::string> ours_direct;
  for (const auto& command : command_catalogue()) {
    if (command.access == Access::nobody) continue;
    ours.emplace(command.name);
    if (command.kind == CommandKind::direct) ours_direct.emplace(command.name);
  }
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours_direct, std::set<std::string>(front_end->direct_commands.begin(),
                                               front_end->direct_commands.end()));
}

}  // namespace
}  // namespace zazava::bridge
