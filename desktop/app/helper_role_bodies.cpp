#include "desktop/app/helper_role_bodies.h"

#include <cstdlib>

#include "common/log/log.h"
#include "common/process/environment.h"
#include "common/process/runtime_job.h"
#include "desktop/agent/broker/workspace_session_broker.h"
#include "desktop/agent/session/broker_launch.h"
#include "desktop/platform/app_paths.h"

namespace zazava::app {
namespace {

RoleOutcome not_available(std::string_view what) {
  return RoleFailed{std::string(what) + " is not available in this build"};
}

}  // namespace

RoleOutcome run_update_helper_entry(std::span<const std::string>) {
  return NotThisRole{};
}

RoleOutcome run_workspace_session_broker_body(std::span<const std::string> args) {
  auto options =
      agent::parse_broker_options(args, [](const char* name) { return process::get_env(name); });
  if (!options) return RoleFailed{options.error()};
  // The agents the broker starts get no token of its own.
  ::unsetenv(agent::kBrokerTokenVariable);
  log::LogSettings logging;
  logging.folder = platform::resolve_app_paths(process::current_environment()).log_dir;
  logging.file_stem = "workspace-session-broker";
  logging.write_to_stdout = false;
  logging.default_target = "zazava_lib";
  (void)log::init_logging(logging);
  // The agents it hosts end with it, however it ends.
  process::init_runtime_job("workspace session broker");
  return RoleFailed{agent::run_workspace_session_broker(std::move(*options))};
}

RoleOutcome run_terminal_broker_body(std::span<const std::string> args) {
  if (args.size() < 3) return RoleFailed{"missing terminal broker info path"};
  return not_available("terminal broker");
}

RoleOutcome run_devtools_mcp_proxy_body(std::span<const std::string>) {
  return not_available("devtools mcp proxy");
}

RoleOutcome run_browser_mcp_server_body(std::span<const std::string>) {
  return not_available("browser mcp server");
}

}  // namespace zazava::app
