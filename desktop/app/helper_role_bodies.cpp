#include "desktop/app/helper_role_bodies.h"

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
  if (args.size() < 3) return RoleFailed{"missing workspace session broker info path"};
  return not_available("workspace session broker");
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
