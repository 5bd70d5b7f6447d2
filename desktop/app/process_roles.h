#pragma once

// Process entry: one executable, six roles. The first command-line argument
// alone decides the role, compared exactly (case, blanks, "=value" and later
// positions select nothing); the self-update helper gets the first word.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zazava::app {

// What a role entry answers.
struct NotThisRole {};
struct RoleRan {};
struct RoleFailed {
  std::string text;
};
using RoleOutcome = std::variant<NotThisRole, RoleRan, RoleFailed>;

// Exit status of a process whose role failed.
inline constexpr int kRoleFailureExitStatus = 101;

// A role entry reads the process arguments (program path first).
using RoleEntry = std::function<RoleOutcome(std::span<const std::string> args)>;

struct HelperRole {
  std::string_view argument;        // the exact first argument
  std::string_view watchdog_label;  // the owner watchdog's label
  std::string_view failure_prefix;  // written before the failure text
};

inline constexpr std::string_view kUpdateHelperFailurePrefix =
    "file update helper bootstrap failed: ";

// The helper roles in the order they are tried.
inline constexpr HelperRole kWorkspaceSessionBrokerRole{
    "__workspace_session_broker", "workspace-session-broker",
    "workspace session broker bootstrap failed: "};
inline constexpr HelperRole kTerminalBrokerRole{"__terminal_broker", "terminal-broker",
                                                "terminal broker bootstrap failed: "};
inline constexpr HelperRole kDevtoolsMcpRole{"__zazava_devtools_mcp_server", "zazava-devtools-mcp",
                                             "devtools mcp server bootstrap failed: "};
inline constexpr HelperRole kBrowserMcpRole{"__browser_mcp_server", "browser-mcp-server",
                                            "browser mcp server bootstrap failed: "};

// True when the first argument after the program path is exactly `value`.
bool first_argument_is(std::span<const std::string> args, std::string_view value);

// One candidate of the entry sequence: its entry and the prefix of its
// failure message.
struct RoleCandidate {
  std::string failure_prefix;
  RoleEntry entry;
};

// What the process does after the entry sequence.
struct EntryDecision {
  enum class Kind { exit, run_desktop } kind = Kind::run_desktop;
  int exit_status = 0;
  std::string error_message;  // written to stderr when not empty
};

// Tries the candidates in order: the first that does not answer "not this
// role" decides (ran: exit 0; failed: its prefix and text, exit 101);
// when none claims the process the desktop runs.
EntryDecision decide_process_entry(std::span<const std::string> args,
                                   const std::vector<RoleCandidate>& candidates);

// The candidates of this program, in their fixed order: the self-update
// helper, then the four helper roles.
std::vector<RoleCandidate> process_role_candidates();

// Wraps a role's body: recognises its argument, starts the owner watchdog
// with its label before anything else, then runs `body`.
RoleEntry helper_role_entry(const HelperRole& role,
                            std::function<RoleOutcome(std::span<const std::string>)> body);

}  // namespace zazava::app
