#include "desktop/bridge/bridge_commands.h"

#include "common/text/unicode_text.h"
#include "desktop/bridge/permission_check.h"
#include "desktop/bridge/text_files.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace zazava::bridge {
namespace {

struct ReadTextFileArgs {
  std::string path;
};
struct WriteCmdScriptArgs {
  std::string path;
  std::string content;
  std::optional<std::string> placeholder_provider_name;
};

}  // namespace
}  // namespace zazava::bridge

template <>
struct zazava::json::RecordTraits<zazava::bridge::ReadTextFileArgs> {
  static constexpr std::string_view name = "ReadTextFileArgs";
  static constexpr auto fields = std::tuple{field("path", &zazava::bridge::ReadTextFileArgs::path)};
};
template <>
struct zazava::json::RecordTraits<zazava::bridge::WriteCmdScriptArgs> {
  using A = zazava::bridge::WriteCmdScriptArgs;
  static constexpr std::string_view name = "WriteCmdScriptArgs";
  static constexpr auto fields =
      std::tuple{field("path", &A::path), field("content", &A::content),
                 field("placeholderProviderName", &A::placeholder_provider_name)};
};

namespace zazava::bridge {

BootInfo build_boot_info(std::string_view version) {
  // The platform word is the one the front end knows this desktop by.
  return BootInfo{std::string(kBootRuntimeWord), "desktop-shell", std::string(version), "linux"};
}

void register_bridge_commands(CommandRegistry& registry, AppServerEventJournal& journal,
                              BridgeCommandHooks hooks) {
  registry.add("get_boot_info",
               [info = build_boot_info(hooks.version)](
                   const CommandContext&) -> CommandTask<BootInfo> { co_return info; });

  registry.add<ReadTextFileArgs>(
      "read_text_file",
      [](ReadTextFileArgs args, const CommandContext&) -> CommandTask<std::string> {
        co_return read_whole_text_file(args.path);
      });

  registry.add("read_codex_config_raw", [](const CommandContext&) -> CommandTask<std::string> {
    co_return read_codex_config_text();
  });

  registry.add<WriteCmdScriptArgs>(
      "write_cmd_script",
      [](WriteCmdScriptArgs args, const CommandContext&) -> CommandTask<std::string> {
        co_return write_profile_config_toml(args.path, args.content,
                                            args.placeholder_provider_name);
      });

  // The crash-report address, when one is configured.
  registry.add("get_sentry_dsn", [](const CommandContext&) -> CommandTask<> {
    const char* value = std::getenv("ZAZAVA_SENTRY_DSN");
    if (value == nullptr || text::trim_white_space(value).empty()) co_return nullptr;
    co_return boost::json::value(value);
  });

  registry.add<AppServerEventJournalQuery>(
      "read_app_server_event_journal",
      [&journal](AppServerEventJournalQuery query, const CommandContext&)
          -> CommandTask<AppServerEventJournalPage> { co_return journal.read(query); });
  registry.add("get_app_server_event_journal_cursor",
               [&journal](const CommandContext&) -> CommandTask<AppServerEventJournalCursor> {
                 co_return journal.cursor();
               });

  if (hooks.reveal_main_window) {
    registry.add(
        "mark_main_window_ready",
        [reveal = hooks.reveal_main_window](const CommandContext& context) -> CommandTask<bool> {
          if (context.caller().window_label != kMainWindowLabel) co_return false;
          if (auto revealed = co_await reveal(); !revealed) {
            co_return std::unexpected(revealed.error());
          }
          spdlog::info("[zazava startup] main window revealed after renderer readiness");
          co_return true;
        });
  }
  if (hooks.open_devtools) {
    registry.add("open_current_webview_devtools",
                 [open = hooks.open_devtools](const CommandContext& context) -> CommandTask<void> {
                   spdlog::info("[zazava devtools] open current webview devtools label={}",
                                context.caller().webview_label);
                   open(context.caller().webview_label);
                   co_return std::expected<void, std::string>{};
                 });
  }
}

}  // namespace zazava::bridge
