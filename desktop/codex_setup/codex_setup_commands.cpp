#include "desktop/codex_setup/codex_setup_commands.h"

#include "desktop/codex_setup/blocking_call.h"
#include "desktop/codex_setup/codex_locator.h"
#include "desktop/codex_setup/codex_prompt_settings.h"

namespace zazava::codex_setup {
namespace {

struct CodexBinArgs {
  std::optional<std::string> codex_bin;
};
struct SaveGlobalAgentsArgs {
  std::string content;
};
struct UpdateMcpServerStoreArgs {
  McpServerStore store;
};

}  // namespace
}  // namespace zazava::codex_setup

template <>
struct zazava::json::RecordTraits<zazava::codex_setup::CodexBinArgs> {
  static constexpr std::string_view name = "CodexBinArgs";
  static constexpr auto fields =
      std::tuple{field("codexBin", &zazava::codex_setup::CodexBinArgs::codex_bin)};
};
template <>
struct zazava::json::RecordTraits<zazava::codex_setup::SaveGlobalAgentsArgs> {
  static constexpr std::string_view name = "SaveGlobalAgentsArgs";
  static constexpr auto fields =
      std::tuple{field("content", &zazava::codex_setup::SaveGlobalAgentsArgs::content)};
};
template <>
struct zazava::json::RecordTraits<zazava::codex_setup::UpdateMcpServerStoreArgs> {
  static constexpr std::string_view name = "UpdateMcpServerStoreArgs";
  static constexpr auto fields =
      std::tuple{field("store", &zazava::codex_setup::UpdateMcpServerStoreArgs::store)};
};

namespace zazava::codex_setup {

using bridge::CommandContext;
using bridge::CommandTask;

void register_codex_setup_commands(bridge::CommandRegistry& registry,
                                   CodexSetupCommandTargets targets) {
  auto shared = std::make_shared<CodexSetupCommandTargets>(std::move(targets));

  registry.add<CodexBinArgs>(
      "check_codex_base_update",
      [shared](CodexBinArgs args, const CommandContext&) -> CommandTask<CodexBaseUpdateStatus> {
        co_return co_await shared->setup.check_codex_base_update(std::move(args.codex_bin));
      });
  registry.add<CodexBinArgs>(
      "install_codex_base_update",
      [shared](CodexBinArgs args, const CommandContext&) -> CommandTask<CodexBaseUpdateResult> {
        co_return co_await shared->setup.install_codex_base_update(std::move(args.codex_bin));
      });
  registry.add<CodexBinArgs>(
      "codex_doctor",
      [shared](CodexBinArgs args, const CommandContext&) -> CommandTask<CodexDoctorReport> {
        co_return co_await shared->setup.codex_doctor(std::move(args.codex_bin));
      });
  registry.add("get_default_codex_bin_hint",
               [shared](const CommandContext&) -> CommandTask<std::optional<std::string>> {
                 co_return locate_codex_executables(std::nullopt, shared->environment());
               });

  registry.add("get_mcp_server_store",
               [shared](const CommandContext&) -> CommandTask<McpServerStore> {
                 co_return shared->mcp_servers.copy();
               });
  registry.add<UpdateMcpServerStoreArgs>(
      "update_mcp_server_store",
      [shared](UpdateMcpServerStoreArgs args,
               const CommandContext&) -> CommandTask<McpServerStore> {
        auto update = [shared, store = std::move(args.store)]() mutable {
          return shared->mcp_servers.update(std::move(store), shared->app_state_db);
        };
        co_return co_await run_blocking(shared->blocking, std::move(update));
      });

  registry.add("get_codex_prompt_settings_state",
               [shared](const CommandContext&) -> CommandTask<CodexPromptSettingsState> {
                 auto read = [shared] {
                   return get_codex_prompt_settings_state(
                       PromptSettingsPlaces::of_process(shared->resource_dir),
                       shared->environment());
                 };
                 co_return co_await run_blocking(shared->blocking, std::move(read));
               });
  registry.add<SaveGlobalAgentsArgs>(
      "save_codex_global_agents",
      [shared](SaveGlobalAgentsArgs args,
               const CommandContext&) -> CommandTask<CodexPromptSettingsState> {
        auto save = [shared, content = std::move(args.content)] {
          return save_codex_global_agents(content,
                                          PromptSettingsPlaces::of_process(shared->resource_dir),
                                          shared->environment());
        };
        co_return co_await run_blocking(shared->blocking, std::move(save));
      });
}

}  // namespace zazava::codex_setup
