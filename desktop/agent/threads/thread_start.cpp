#include "desktop/agent/threads/thread_start.h"

#include "common/log/log.h"
#include "desktop/agent/runtime/thread_config.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/remote_environments.h"
#include "desktop/agent/threads/thread_access_mode.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_enrichment.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/agent/threads/thread_request_config.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {
boost::json::array terminal_tool_specs() {
  return {};
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> start_codex_thread(
    ThreadAppState& state, ThreadStartRequest request) {
  const std::string& workspace_id = request.workspace_id;
  const auto model = trimmed_non_empty(request.model_id);
  // Named: g++ 12 destroys an aggregate temporary of a co_await expression twice.
  RouteRequest runtime_route{request.route.profile_id, request.route.supplier_id,
                             request.route.real_provider_override, std::nullopt};
  auto runtime = co_await state.sessions.build_session_runtime(workspace_id, runtime_route, model);
  if (!runtime) co_return std::unexpected(runtime.error());
  auto root = workspace_root_path(state, workspace_id);
  if (!root) co_return std::unexpected(root.error());
  const std::string access_mode =
      resolve_thread_access_mode(state, workspace_id, std::nullopt, request.access_mode);

  boost::json::object params;
  if (trimmed_non_empty(runtime->model)) params["model"] = *runtime->model;
  if (auto provider = runtime_model_provider(*runtime)) params["modelProvider"] = *provider;
  if (auto tier = normalize_service_tier(runtime->service_tier))
    params["serviceTier"] = wire_service_tier(*tier);
  params["dynamicTools"] = terminal_tool_specs();

  bool remote_apply = false;
  if (request.environment_profile_ids) {
    auto resolved = require_enabled_remote_profile(state.remote_environments.copy(), workspace_id,
                                                   *request.environment_profile_ids);
    if (!resolved) co_return std::unexpected(resolved.error());
    remote_apply = !resolved->empty();
  } else {
    remote_apply = !resolve_thread_remote_environments(state, workspace_id, std::nullopt).empty();
  }
  if (auto config = thread_config_for(state, *runtime, true, workspace_id, std::nullopt)) {
    if (remote_apply) enable_remote_unified_exec(*config, "thread/start", workspace_id, {});
    params["config"] = std::move(*config);
  }
  if (auto instructions = apply_instruction_params(params, state.settings.current());
      !instructions) {
    co_return std::unexpected(instructions.error());
  }
  apply_access_mode_params(params, access_mode);

  auto session = co_await state.sessions.ensure_workspace_session(workspace_id, request.route);
  if (!session) co_return std::unexpected(session.error());
  const bool paginated = (*session)->paginated_history.load();

  if (request.environment_profile_ids) {
    auto profiles = require_enabled_remote_profile(state.remote_environments.copy(), workspace_id,
                                                   *request.environment_profile_ids);
    if (!profiles) co_return std::unexpected(profiles.error());
    if (auto registered = co_await register_remote_environments(workspace_id, *session, *profiles);
        !registered) {
      co_return std::unexpected(registered.error());
    }
    auto environments = build_remote_thread_environment(*root, *profiles);
    if (!environments) co_return std::unexpected(environments.error());
    params["environments"] = std::move(*environments);
  } else if (auto applied = co_await apply_remote_environments_to_params(
                 state, workspace_id, std::nullopt, *root, *session, params);
             !applied) {
    co_return std::unexpected(applied.error());
  }

  bool expect_paginated = paginated;
  params["historyMode"] = expect_paginated ? "paginated" : "legacy";
  log_request_access_params("thread/start", workspace_id, std::nullopt, *runtime, access_mode,
                            params);
  auto answer = co_await send_app_server_request(*session, "thread/start", params);
  if (!answer) co_return std::unexpected(answer.error());
  if (expect_paginated && paginated_history_unsupported_error(*answer)) {
    expect_paginated = false;
    params["historyMode"] = "legacy";
    log_request_access_params("thread/start", workspace_id, std::nullopt, *runtime, access_mode,
                              params);
    answer = co_await send_app_server_request(*session, "thread/start", params);
    if (!answer) co_return std::unexpected(answer.error());
  }
  auto checked = parse_thread_start_history_mode(std::move(*answer), expect_paginated);
  if (!checked) co_return std::unexpected(checked.error());
  boost::json::value result = std::move(*checked);
  const auto reported = response_thread_service_tier(result);

  if (auto thread_id = thread_id_from_start_response(result)) {
    PreferenceChoice tier_choice;
    if (reported.reported) tier_choice = reported.tier;
    if (auto stored = co_await state.workspace_service.persist_thread_runtime_preference(
            workspace_id, *thread_id, *runtime, model, std::nullopt, tier_choice);
        !stored) {
      co_return std::unexpected(stored.error());
    }
    if (auto stored =
            co_await persist_thread_access_mode(state, workspace_id, *thread_id, access_mode);
        !stored) {
      co_return std::unexpected(stored.error());
    }
    if (auto attached = co_await record_thread_remote_attachments(state, workspace_id, *thread_id,
                                                                  request.environment_profile_ids);
        !attached) {
      co_return std::unexpected(attached.error());
    }
    if (auto registered = co_await register_thread_symphony_root(state, workspace_id, *thread_id);
        !registered) {
      co_return std::unexpected(registered.error());
    }
  }
  if (auto* thread = result.at("result").as_object().if_contains("thread");
      thread && thread->is_object()) {
    if (auto enriched =
            co_await enrich_thread_payload(state, workspace_id, "opened", thread->get_object());
        !enriched) {
      co_return std::unexpected(enriched.error());
    }
  }
  annotate_thread_response_runtime(result, *runtime, std::nullopt,
                                   reported.tier ? reported.tier : runtime->service_tier, *root);
  co_return result;
}

}  // namespace zazava::agent
