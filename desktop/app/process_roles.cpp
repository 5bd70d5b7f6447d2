#include "desktop/app/process_roles.h"

#include "common/process/owner_watchdog.h"
#include "desktop/app/helper_role_bodies.h"

namespace zazava::app {

bool first_argument_is(std::span<const std::string> args, std::string_view value) {
  return args.size() >= 2 && args[1] == value;
}

EntryDecision decide_process_entry(std::span<const std::string> args,
                                   const std::vector<RoleCandidate>& candidates) {
  for (const auto& candidate : candidates) {
    RoleOutcome outcome = candidate.entry(args);
    if (std::holds_alternative<NotThisRole>(outcome)) continue;
    if (std::holds_alternative<RoleRan>(outcome)) return {EntryDecision::Kind::exit, 0, {}};
    return {EntryDecision::Kind::exit, kRoleFailureExitStatus,
            std::string(candidate.failure_prefix) + std::get<RoleFailed>(outcome).text};
  }
  return {};
}

RoleEntry helper_role_entry(const HelperRole& role,
                            std::function<RoleOutcome(std::span<const std::string>)> body) {
  return [role, body = std::move(body)](std::span<const std::string> args) -> RoleOutcome {
    if (!first_argument_is(args, role.argument)) return NotThisRole{};
    process::spawn_owner_watchdog(role.watchdog_label);
    return body(args);
  };
}

std::vector<RoleCandidate> process_role_candidates() {
  std::vector<RoleCandidate> candidates;
  candidates.push_back({std::string(kUpdateHelperFailurePrefix), run_update_helper_entry});
  for (const auto& [role, body] :
       {std::pair{kWorkspaceSessionBrokerRole, &run_workspace_session_broker_body},
        std::pair{kTerminalBrokerRole, &run_terminal_broker_body},
        std::pair{kDevtoolsMcpRole, &run_devtools_mcp_proxy_body},
        std::pair{kBrowserMcpRole, &run_browser_mcp_server_body}}) {
    candidates.push_back({std::string(role.failure_prefix), helper_role_entry(role, body)});
  }
  return candidates;
}

}  // namespace zazava::app
