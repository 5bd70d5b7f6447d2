#include "desktop/bridge/argument_decoding.h"
#include "desktop/bridge/command_registry.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace zazava::bridge {
namespace {

struct ListThreadsArgs {
  std::string workspace_id;
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> profile_id;
};

// Same keys, but `limit` of the wrong width and `cursor` required.
struct WrongListThreadsArgs {
  std::string workspace_id;
  std::string cursor;
  std::optional<std::uint64_t> limit;
  std::optional<std::string> profile_id;
};

}  // namespace
}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::ListThreadsArgs> {
  using A = zazava::bridge::ListThreadsArgs;
  static constexpr std::string_view name = "ListThreadsArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("cursor", &A::cursor),
                 field("limit", &A::limit), field("profileId", &A::profile_id)};
};
template <>
struct zazava::json::RecordTraits<zazava::bridge::WrongListThreadsArgs> {
  using A = zazava::bridge::WrongListThreadsArgs;
  static constexpr std::string_view name = "WrongListThreadsArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &A::workspace_id), field("cursor", &A::cursor),
                 field("limit", &A::limit), field("profileId", &A::profile_id)};
};

namespace zazava::bridge {
namespace {

Payload payload(std::string_view json_text) {
  return boost::json::parse(json_text);
}

const CommandSpec& command(std::string_view name) {
  const CommandSpec* spec = find_command(name);
  EXPECT_NE(spec, nullptr) << name;
  return *spec;
}

// The generic check (commands not wired yet) and the typed decoding give the
// same answers; each case runs through the generic one and, for
// list_threads, through ListThreadsArgs as well.
struct Case {
  std::string_view command;
  std::string_view payload;  // "<bytes>" for a bytes payload
  std::string_view error;    // empty: accepted
};

class ArgumentCases : public ::testing::TestWithParam<Case> {};

TEST_P(ArgumentCases, DecodeInOrderAndFailOnTheFirstBadArgument) {
  const Case& c = GetParam();
  const Payload p = c.payload == "<bytes>" ? Payload(BytesPayload{"raw"}) : payload(c.payload);
  const auto checked = check_arguments(command(c.command), p);
  if (c.error.empty()) {
    EXPECT_TRUE(checked) << checked.error();
  } else {
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.error);
  }
  if (c.command == "list_threads") {
    const auto typed = decode_arguments<ListThreadsArgs>(command(c.command), p);
    EXPECT_EQ(typed.has_value(), c.error.empty());
    if (!typed) {
      EXPECT_EQ(typed.error(), c.error);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, ArgumentCases,
    ::testing::Values(
        Case{"list_threads", R"({})",
             "invalid args `workspaceId` for command `list_threads`: command list_threads "
             "missing required key workspaceId"},
        Case{"list_threads", R"({"workspaceId":"w","cursor":null,"extra":[1,2]})", ""},
        Case{"list_threads", R"({"workspaceId":"w","limit":"10"})",
             "invalid args `limit` for command `list_threads`: invalid type: string \"10\", "
             "expected u32"},
        Case{"list_threads", R"({"workspaceId":"w","limit":-1,"profileId":7})",
             "invalid args `limit` for command `list_threads`: invalid value: integer `-1`, "
             "expected u32"},
        Case{"list_threads", R"({"workspaceId":null})",
             "invalid args `workspaceId` for command `list_threads`: invalid type: null, "
             "expected a string"},
        Case{"list_threads", R"([1,2])",
             "invalid args `workspaceId` for command `list_threads`: command list_threads "
             "missing required key workspaceId"},
        Case{"list_threads", "<bytes>",
             "invalid args `workspaceId` for command `list_threads`: command list_threads "
             "expected a value for key workspaceId but the IPC call used a bytes payload"},
        // Only optional arguments: a payload that is no object runs with none.
        Case{"check_codex_base_update", R"(null)", ""},
        Case{"check_codex_base_update", "<bytes>",
             "invalid args `codexBin` for command `check_codex_base_update`: command "
             "check_codex_base_update expected a value for key codexBin but the IPC call used a "
             "bytes payload"},
        Case{"get_app_settings", "<bytes>", ""},
        // A required key between optional ones.
        Case{"switch_thread_runtime", R"({"workspaceId":"w","threadId":"t"})",
             "invalid args `releaseOldSession` for command `switch_thread_runtime`: command "
             "switch_thread_runtime missing required key releaseOldSession"},
        Case{"update_provider_store", R"({"store":"x"})",
             "invalid args `store` for command `update_provider_store`: invalid type: string "
             "\"x\", expected struct ProviderStore"},
        Case{"read_app_server_event_journal", R"({"workspaceId":"w"})",
             "invalid args `profileId` for command `read_app_server_event_journal`: command "
             "read_app_server_event_journal missing required key profileId"},
        Case{"read_app_server_event_journal",
             R"({"workspaceId":"w","profileId":"p","profileIds":"p2"})",
             "invalid args `profileIds` for command `read_app_server_event_journal`: invalid "
             "type: string \"p2\", expected a sequence"},
        Case{"respond_to_server_request", R"({"workspaceId":"w","requestId":null,"result":{}})",
             ""}));

TEST(ArgumentRecords, MustMatchTheCatalogue) {
  CommandRegistry registry;
  auto body = [](auto, const CommandContext&) -> CommandTask<> { co_return nullptr; };
  auto wrong = registry.try_add<WrongListThreadsArgs>("list_threads", body);
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().find("cursor"), std::string::npos) << wrong.error();
  EXPECT_FALSE(registry.try_add<ListThreadsArgs>("list_thread", body));
  EXPECT_FALSE(registry.try_add<ListThreadsArgs>("start_thread", body));
  EXPECT_FALSE(registry.is_wired("list_threads"));
  EXPECT_TRUE(registry.try_add<ListThreadsArgs>("list_threads", body));
  EXPECT_TRUE(registry.is_wired("list_threads"));
  EXPECT_FALSE(registry.try_add<ListThreadsArgs>("list_threads", body));
  auto no_args = [](const CommandContext&) -> CommandTask<> { co_return nullptr; };
  EXPECT_FALSE(registry.try_add("list_models", no_args));
  EXPECT_TRUE(registry.try_add("list_workspaces", no_args));
}

}  // namespace
}  // namespace zazava::bridge
