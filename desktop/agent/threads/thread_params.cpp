#include "desktop/agent/threads/thread_params.h"

#include <fmt/format.h>
#include <boost/json/array.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/app_state_db/thread_access_entries.h"
#include "desktop/codex_setup/codex_prompt_settings.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kSnakeInstructions = "developer_instructions";
constexpr std::string_view kCamelInstructions = "developerInstructions";

std::string_view text_member(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  return value != nullptr && value->is_string() ? std::string_view(value->get_string())
                                                : std::string_view("-");
}

std::string config_flag(const boost::json::object& params, std::string_view key) {
  const auto* config = params.if_contains("config");
  if (config == nullptr || !config->is_object()) return "not-sent";
  const auto* flag = config->get_object().if_contains(key);
  if (flag == nullptr || !flag->is_bool()) return "not-sent";
  return flag->get_bool() ? "true" : "false";
}

std::string or_dash(const std::optional<std::string>& text) {
  return text ? *text : std::string("-");
}

}  // namespace

void apply_access_mode_params(boost::json::object& params, std::string_view access_mode) {
  if (access_mode == app_state::kAccessModeFullAccess) {
    params["approvalPolicy"] = "never";
    params["sandbox"] = "danger-full-access";
  } else if (access_mode == app_state::kAccessModeReadOnly) {
    params["approvalPolicy"] = "on-request";
    params["sandbox"] = "read-only";
  } else {
    params["approvalPolicy"] = "on-request";
    params["sandbox"] = "workspace-write";
  }
}

void thread_settings_access_policy(boost::json::object& params, std::string_view cwd,
                                   std::string_view access_mode) {
  boost::json::object policy;
  if (access_mode == app_state::kAccessModeFullAccess) {
    params["approvalPolicy"] = "never";
    policy["type"] = "dangerFullAccess";
  } else if (access_mode == app_state::kAccessModeReadOnly) {
    params["approvalPolicy"] = "on-request";
    policy["type"] = "readOnly";
  } else {
    params["approvalPolicy"] = "on-request";
    policy["type"] = "workspaceWrite";
    policy["writableRoots"] = boost::json::array{boost::json::string(cwd)};
    policy["networkAccess"] = true;
  }
  params["sandboxPolicy"] = std::move(policy);
}

std::string request_sandbox_type(const boost::json::object& params) {
  if (const auto* policy = params.if_contains("sandboxPolicy"); policy && policy->is_object()) {
    if (const auto* type = policy->get_object().if_contains("type"); type && type->is_string())
      return std::string(type->get_string());
  }
  if (const auto* sandbox = params.if_contains("sandbox"); sandbox && sandbox->is_string())
    return std::string(sandbox->get_string());
  return "-";
}

void log_request_access_params(std::string_view action, std::string_view workspace_id,
                               std::optional<std::string_view> thread_id,
                               const SessionRuntime& runtime, std::string_view access_mode,
                               const boost::json::object& params) {
  auto logger = log::logger("zazava_lib::codex");
  if (!logger->should_log(spdlog::level::info)) return;
  logger->info(
      "[zazava permissions] action={} workspace_id={} thread_id={} access_mode={} "
      "approval_policy={} sandbox_type={} request_permissions_tool_config={} "
      "exec_permission_approvals_config={} provider_id={} supplier_id={} session_profile_id={} "
      "runtime_model={} model_provider={}",
      action, workspace_id, thread_id.value_or("-"), access_mode,
      text_member(params, "approvalPolicy"), request_sandbox_type(params),
      config_flag(params, "features.request_permissions_tool"),
      config_flag(params, "features.exec_permission_approvals"),
      runtime.provider_id.value_or(runtime.profile.id), or_dash(runtime.supplier_id),
      runtime.route_key, or_dash(runtime.model), or_dash(runtime_model_provider(runtime)));
}

std::string join_instruction_sections(const std::optional<std::string>& first,
                                      std::string_view second) {
  std::string joined;
  auto add = [&](std::string_view part) {
    const std::string_view trimmed = text::trim_white_space(part);
    if (trimmed.empty()) return;
    if (!joined.empty()) joined += "\n\n";
    joined += trimmed;
  };
  if (first) add(*first);
  add(second);
  return joined;
}

std::string build_environment_instructions(const settings::AppSettings& settings) {
  const auto replacement = trimmed_non_empty(settings.codex_developer_instructions_override);
  return join_instruction_sections(
      replacement.value_or(std::string(codex_setup::default_developer_instructions())),
      codex_setup::platform_browser_routing_policy());
}

std::expected<std::optional<std::string>, std::string> take_developer_instructions(
    boost::json::object& object) {
  std::optional<std::string> result;
  std::optional<std::string_view> found_key;
  for (const std::string_view key : {kSnakeInstructions, kCamelInstructions}) {
    auto it = object.find(key);
    if (it == object.end()) continue;
    boost::json::value value = std::move(it->value());
    object.erase(it);
    if (found_key) {
      return std::unexpected(fmt::format(
          "developer instructions were provided through both `{}` and `{}`", *found_key, key));
    }
    found_key = key;
    if (!value.is_string()) return std::unexpected(fmt::format("{} must be a string", key));
    const std::string_view trimmed = text::trim_white_space(value.get_string());
    if (!trimmed.empty()) result = std::string(trimmed);
  }
  return result;
}

std::expected<void, std::string> apply_instruction_params(boost::json::object& params,
                                                          const settings::AppSettings& settings) {
  if (auto base = trimmed_non_empty(settings.codex_base_instructions_override))
    params["baseInstructions"] = *base;
  auto top_level = take_developer_instructions(params);
  if (!top_level) return std::unexpected(top_level.error());
  std::optional<std::string> from_config;
  if (auto* config = params.if_contains("config"); config && config->is_object()) {
    auto taken = take_developer_instructions(config->get_object());
    if (!taken) return std::unexpected(taken.error());
    from_config = std::move(*taken);
  }
  std::optional<std::string> caller = from_config;
  if (*top_level) caller = join_instruction_sections(from_config, **top_level);
  params["developerInstructions"] =
      join_instruction_sections(caller, build_environment_instructions(settings));
  return {};
}

std::optional<std::string> runtime_model_provider(const SessionRuntime& runtime) {
  return trimmed_non_empty(config_arg_value(runtime.profile.config_args, "model_provider"));
}

void set_model_param(boost::json::object& params, const std::optional<std::string>& model) {
  if (auto trimmed = trimmed_non_empty(model)) params["model"] = *trimmed;
}

void fork_thread_params(boost::json::object& params, const SessionRuntime& runtime) {
  if (runtime.model && !text::trim_white_space(*runtime.model).empty())
    params["model"] = *runtime.model;
  if (auto provider = runtime_model_provider(runtime)) params["modelProvider"] = *provider;
}

void side_conversation_settings(boost::json::object& config,
                                const std::optional<std::string>& effort) {
  if (auto lowered = lower_trimmed_non_empty(effort)) config["model_reasoning_effort"] = *lowered;
}

std::optional<std::string> first_non_empty_text(const std::optional<std::string>& first,
                                                const std::optional<std::string>& second) {
  if (auto a = trimmed_non_empty(first)) return a;
  return trimmed_non_empty(second);
}

std::optional<std::string> lower_trimmed_non_empty(const std::optional<std::string>& text) {
  auto trimmed = trimmed_non_empty(text);
  if (!trimmed) return std::nullopt;
  return text::to_ascii_lower(*trimmed);
}

std::string wire_service_tier(std::string_view normal_tier) {
  if (normal_tier == "fast") return "priority";
  if (normal_tier == "scale") return "flex";
  return std::string(normal_tier);
}

}  // namespace zazava::agent
