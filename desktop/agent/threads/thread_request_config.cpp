#include "desktop/agent/threads/thread_request_config.h"

#include "common/log/log.h"
#include "desktop/agent/runtime/thread_config.h"
#include "desktop/codex_setup/mcp_server_config.h"

namespace zazava::agent {

std::optional<boost::json::object> thread_config_for(ThreadAppState& state,
                                                     const SessionRuntime& runtime,
                                                     bool apply_runtime, std::string workspace_id,
                                                     std::optional<std::string> thread_id) {
  const auto mcp = state.mcp_servers.copy();
  const auto skills = state.skill_settings.copy();
  ThreadConfigInputs inputs(runtime, apply_runtime);
  inputs.workspace_id = std::move(workspace_id);
  inputs.thread_id = std::move(thread_id);
  inputs.mcp_servers = &mcp.servers;
  inputs.skill_settings = &skills.workspaces;
  inputs.check_mcp_transport_keys =
      [](const boost::json::object& config) -> std::optional<std::string> {
    auto checked = codex_setup::check_mcp_transport_keys(config);
    if (checked) return std::nullopt;
    return checked.error();
  };
  return build_thread_config(inputs);
}

void enable_remote_unified_exec(boost::json::object& config, std::string_view action,
                                std::string_view workspace_id,
                                std::optional<std::string_view> thread_id) {
  config["features.unified_exec"] = true;
  log::logger("zazava_lib::codex")
      ->info(
          "[remote-codex-env] enabling unified exec tooling action={} workspace_id={} "
          "thread_id={}",
          action, workspace_id, thread_id.value_or("<new-thread>"));
}

}  // namespace zazava::agent
