#pragma once
// Builders of the params of the agent's thread and turn requests: access
// policy (the `sandbox` text of thread requests, the `sandboxPolicy` object of
// "turn/start" and "thread/settings/update"), instruction texts, model and
// service tier, and the log line of a request's access members.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "desktop/agent/runtime/session_runtime.h"
#include "desktop/agent/telemetry/turn_start_exchange.h"  // trimmed_non_empty
#include "desktop/settings/app_settings.h"

namespace zazava::agent {

// "never"/"danger-full-access" for "full-access", "on-request"/"read-only" for
// "read-only", "on-request"/"workspace-write" for anything else.
void apply_access_mode_params(boost::json::object& params, std::string_view access_mode);
// "approvalPolicy" and "sandboxPolicy" ({"type": "dangerFullAccess"},
// {"type": "readOnly"}, or a workspace-write policy on `cwd` with network).
void thread_settings_access_policy(boost::json::object& params, std::string_view cwd,
                                   std::string_view access_mode);
// The policy's `type`, else the `sandbox` text, else "-".
std::string request_sandbox_type(const boost::json::object& params);

// One "[zazava permissions]" line of the access members of a request.
void log_request_access_params(std::string_view action, std::string_view workspace_id,
                               std::optional<std::string_view> thread_id,
                               const SessionRuntime& runtime, std::string_view access_mode,
                               const boost::json::object& params);

// The trimmed non-blank texts joined by a blank line (first before second).
std::string join_instruction_sections(const std::optional<std::string>& first,
                                      std::string_view second);
// The user's replacement of the environment text (or the built-in one),
// followed by the browser-routing policy.
std::string build_environment_instructions(const settings::AppSettings& settings);
// Removes `developer_instructions` and `developerInstructions` from `object`
// and returns the non-blank text they held.
std::expected<std::optional<std::string>, std::string> take_developer_instructions(
    boost::json::object& object);
// baseInstructions from the settings, and one developerInstructions text made
// of the caller's (config's first, then the top level's), the environment
// text and the browser-routing policy.
std::expected<void, std::string> apply_instruction_params(boost::json::object& params,
                                                          const settings::AppSettings& settings);

// The model provider the route sets explicitly (its `-c model_provider=`).
std::optional<std::string> runtime_model_provider(const SessionRuntime& runtime);

// `model` = the trimmed model when not blank.
void set_model_param(boost::json::object& params, const std::optional<std::string>& model);
// `model` and `modelProvider` from the runtime, each when not blank.
void fork_thread_params(boost::json::object& params, const SessionRuntime& runtime);
// `model_reasoning_effort` in a config object, lower-cased, when not blank.
void side_conversation_settings(boost::json::object& config,
                                const std::optional<std::string>& effort);

// The trimmed first of two texts that is not blank.
std::optional<std::string> first_non_empty_text(const std::optional<std::string>& first,
                                                const std::optional<std::string>& second);
// Trimmed and ASCII lower-cased, none when blank.
std::optional<std::string> lower_trimmed_non_empty(const std::optional<std::string>& text);

// The wire form of a normal service tier: "fast" is "priority", "scale" is
// "flex", every other text unchanged.
std::string wire_service_tier(std::string_view normal_tier);

}  // namespace zazava::agent
