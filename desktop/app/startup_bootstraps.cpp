#include "desktop/app/startup_bootstraps.h"

#include <algorithm>

#include "common/log/log.h"
#include "desktop/app/app_state.h"
#include "desktop/codex_setup/builtin_skills.h"

namespace zazava::app {
namespace {

constexpr std::string_view kBrowserMcpHostLabel = "browser-mcp-host";

auto app_logger() {
  return log::logger("zazava_lib");
}

// The least form of a bootstrap whose subsystem has not landed yet.
void not_built_yet(std::string_view what) {
  app_logger()->info("[zazava startup] {} not built yet; nothing to start", what);
}

}  // namespace

void warm_up_native_voice() {
  // The dictation runtime registers itself once voice dictation is built;
  // until then there is nothing to warm up.
  app_logger()->info(
      "[zazava native-voice] startup warmup skipped: native voice runtime is not registered");
}

std::expected<void, std::string> sync_explorer_context_menu(bool) {
  // File-manager folder actions come with the window shell's desktop entry.
  return {};
}

std::expected<void, std::string> bootstrap_builtin_skills(AppState& state) {
  codex_setup::BuiltinSkillPaths paths;
  paths.resource_dir = state.resource_dir;
  paths.app_data_dir = state.data_dir;
  paths.executable = codex_setup::current_executable_path();
  return codex_setup::bootstrap_builtin_skills(paths,
                                               codex_setup::CodexEnvironment::from_process());
}

std::expected<void, std::string> bootstrap_mobile_core(AppState&) {
  not_built_yet("mobile core");
  return {};
}

std::expected<void, std::string> bootstrap_browser_mcp(AppState&) {
  not_built_yet("browser MCP broker");
  return {};
}

std::expected<void, std::string> bootstrap_config_import(AppState&,
                                                         platform::DeepLinks& deep_links) {
  // Listen first, then read the start's links: a link handed over meanwhile
  // is not lost. The import of configuration links takes them from here.
  auto intake = [](const std::vector<std::string>& links) {
    for (const auto& link : links)
      app_logger()->info("[zazava deep-link] received url={}", link);
  };
  deep_links.listen(intake);
  intake(deep_links.current());
  not_built_yet("configuration-import intake");
  return {};
}

void bootstrap_browser_host(const std::vector<std::string>& window_labels) {
  const bool exists = std::ranges::find(window_labels, kBrowserMcpHostLabel) != window_labels.end();
  app_logger()->info(
      "[browser-host-bootstrap] lazy mcp host enabled window={} exists={} created_at_startup=false",
      kBrowserMcpHostLabel, exists ? "true" : "false");
}

void bootstrap_murrel(AppState&) {
  not_built_yet("murrel bridge");
}
void supervise_mobile_gateway(AppState&) {
  not_built_yet("mobile gateway supervisor");
}
void bootstrap_account_gateway(AppState&) {
  not_built_yet("account gateway supervisor");
}

std::expected<void, std::string> bootstrap_dynamic_island(AppState&) {
  not_built_yet("dynamic island");
  return {};
}

void bootstrap_symphony(AppState&) {
  not_built_yet("symphony runtime");
}
void bootstrap_terminal(AppState&) {
  not_built_yet("detached terminal reaper");
}

std::expected<void, std::string> setup_tray(AppState&) {
  not_built_yet("tray");
  return {};
}

}  // namespace zazava::app
