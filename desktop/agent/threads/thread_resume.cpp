#include "desktop/agent/threads/thread_resume.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/service_tiers.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/remote_environments.h"
#include "desktop/agent/threads/thread_access_mode.h"
#include "desktop/agent/threads/thread_access_sync.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_enrichment.h"
#include "desktop/agent/threads/thread_history.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/agent/threads/thread_request_config.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kRead = "thread/read";

bool any_given(const std::optional<std::string>& text) {
  return text && !text::trim_white_space(*text).empty();
}

}  // namespace

std::expected<void, std::string> apply_current_instruction_params(boost::json::object& params,
                                                                  ThreadAppState& state) {
  return apply_instruction_params(params, state.settings.current());
}

std::expected<boost::json::object, std::string> build_thread_resume_params(
    ThreadAppState& state, const SessionRuntime& runtime, const ResumeParamsInputs& inputs) {
  boost::json::object params;
  params["threadId"] = inputs.thread_id;
  apply_resume_history_page(params, inputs.paginated);
  const bool runtime_applies = inputs.has_route || (runtime.profile.id == kDefaultProfileId &&
                                                    !runtime.provider_id && !runtime.supplier_id);
  if (runtime_applies) fork_thread_params(params, runtime);
  auto tier = normalize_service_tier(inputs.service_tier);
  if (!tier && runtime_applies) tier = normalize_service_tier(runtime.service_tier);
  if (tier) params["serviceTier"] = wire_service_tier(*tier);
  const bool remote_apply =
      !resolve_thread_remote_environments(state, inputs.workspace_id, inputs.thread_id).empty();
  if (auto config = thread_config_for(state, runtime, runtime_applies, inputs.workspace_id,
                                      inputs.thread_id)) {
    side_conversation_settings(*config, inputs.reasoning_effort);
    if (remote_apply)
      enable_remote_unified_exec(*config, "thread/resume", inputs.workspace_id, inputs.thread_id);
    params["config"] = std::move(*config);
  }
  if (auto instructions = apply_current_instruction_params(params, state); !instructions)
    return std::unexpected(instructions.error());
  if (auto cwd = trimmed_non_empty(inputs.cwd)) params["cwd"] = *cwd;
  apply_access_mode_params(params, inputs.access_mode);
  log_request_access_params("thread/resume", inputs.workspace_id, inputs.thread_id, runtime,
                            inputs.access_mode, params);
  return params;
}

boost::asio::awaitable<std::expected<bool, std::string>> probe_thread_history_mode(
    SessionPtr session, std::string thread_id) {
  boost::json::object params{{"threadId", thread_id}, {"includeTurns", false}};
  auto answer = co_await send_app_server_request(std::move(session), std::string(kRead), params);
  if (!answer) co_return std::unexpected(answer.error());
  if (auto message = jsonrpc_error_message(*answer)) co_return std::unexpected(*message);
  const boost::json::value* thread = nullptr;
  if (const auto* result =
          answer->is_object() ? answer->get_object().if_contains("result") : nullptr;
      result && result->is_object())
    thread = result->get_object().if_contains("thread");
  const auto* object = thread ? thread->if_object() : nullptr;
  const auto* id = object ? object->if_contains("id") : nullptr;
  if (id == nullptr || !id->is_string()) {
    co_return std::unexpected(
        history_protocol_unsupported_error(kRead, "response is missing thread.id"));
  }
  if (id->get_string() != thread_id) {
    co_return std::unexpected(history_protocol_unsupported_error(
        kRead, "response returned thread " + std::string(id->get_string()) + " for " + thread_id));
  }
  const auto* mode = object->if_contains("historyMode");
  if (mode != nullptr && mode->is_string()) {
    if (mode->get_string() == "legacy") co_return false;
    if (mode->get_string() == "paginated") co_return true;
  }
  co_return std::unexpected(
      history_protocol_unsupported_error(kRead, "response is missing thread.historyMode"));
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>> resume_thread(
    ThreadAppState& state, ThreadResumeRequest request) {
  const std::string& workspace_id = request.workspace_id;
  const std::string& thread_id = request.thread_id;
  const auto& asked = request.route;
  const auto route = state.sessions.load_persisted_thread_route(workspace_id, thread_id);
  const bool exact = thread_route_matches_request(asked.profile_id, asked.supplier_id,
                                                  asked.real_provider_override, route);
  // The looser agreement of a resume is, by its owner's rule, the exact one.
  const bool loose = exact;
  std::optional<std::string> model;
  std::optional<std::string> effort;
  if (loose && route) {
    model = trimmed_non_empty(route->model_id);
    effort = lower_trimmed_non_empty(route->reasoning_effort);
  }
  const bool has_route = loose || any_given(asked.profile_id) || any_given(asked.supplier_id) ||
                         any_given(asked.real_provider_override);
  const auto stored_tier =
      state.sessions.resolve_thread_service_tier(workspace_id, thread_id, route);
  RouteRequest effective = asked;
  if (exact && route) {
    effective = RouteRequest{route->provider_id, route->supplier_id, route->real_provider_override,
                             route_session_key(*route, asked.session_profile_id)};
  }
  // Named: g++ 12 destroys an aggregate temporary of a co_await expression twice.
  RouteRequest runtime_route{effective.profile_id, effective.supplier_id,
                             effective.real_provider_override, std::nullopt};
  auto runtime = co_await state.sessions.build_session_runtime(workspace_id, runtime_route, model);
  if (!runtime) co_return std::unexpected(runtime.error());
  std::optional<std::string> tier = stored_tier;
  if (tier && !model_catalog_supports_fast_tier(*tier, *runtime, model)) tier.reset();
  auto root = workspace_root_path(state, workspace_id);
  if (!root) co_return std::unexpected(root.error());
  const std::string access_mode =
      resolve_thread_access_mode(state, workspace_id, thread_id, request.access_mode);
  auto session =
      co_await state.sessions.resolve_thread_session_connected(workspace_id, thread_id, effective);
  if (!session) co_return std::unexpected(session.error());
  auto paginated = co_await probe_thread_history_mode(*session, thread_id);
  if (!paginated) co_return std::unexpected(paginated.error());
  auto params = build_thread_resume_params(
      state, *runtime,
      {workspace_id, thread_id, request.cwd, access_mode, effort, tier, *paginated, has_route});
  if (!params) co_return std::unexpected(params.error());

  auto logger = log::logger("zazava_lib::codex");
  auto synced =
      co_await sync_thread_access_settings(state, *session, workspace_id, thread_id, access_mode);
  if (synced) {
    logger->info(
        "[zazava access] live resume settings synced workspace_id={} thread_id={} access_mode={}",
        workspace_id, thread_id, access_mode);
  } else if (is_thread_not_found_error(synced.error(), thread_id)) {
    logger->info(
        "[zazava access] live resume settings skipped for cold thread workspace_id={} "
        "thread_id={} access_mode={} reason={}",
        workspace_id, thread_id, access_mode, synced.error());
  } else {
    co_return std::unexpected(synced.error());
  }

  auto answer = co_await send_session_request(*session, "thread/resume", std::move(*params));
  if (!answer) co_return std::unexpected(answer.error());
  auto checked = parse_thread_resume_history(std::move(*answer), *paginated);
  if (!checked) co_return std::unexpected(checked.error());
  boost::json::value result = std::move(*checked);
  const auto reported = response_thread_service_tier(result);

  PreferenceChoice tier_choice;
  if (reported.reported) tier_choice = reported.tier;
  if (auto stored = co_await state.workspace_service.persist_thread_runtime_preference(
          workspace_id, thread_id, *runtime, model, std::nullopt, tier_choice);
      !stored) {
    co_return std::unexpected(stored.error());
  }
  if (auto stored =
          co_await persist_thread_access_mode(state, workspace_id, thread_id, access_mode);
      !stored) {
    co_return std::unexpected(stored.error());
  }
  if (auto* thread = result.at("result").as_object().if_contains("thread");
      thread && thread->is_object()) {
    if (auto enriched =
            co_await enrich_thread_payload(state, workspace_id, "opened", thread->get_object());
        !enriched) {
      co_return std::unexpected(enriched.error());
    }
  }
  if (auto registered = co_await register_thread_symphony_root(state, workspace_id, thread_id);
      !registered) {
    co_return std::unexpected(registered.error());
  }
  annotate_thread_response_runtime(result, *runtime, effort, reported.tier ? reported.tier : tier,
                                   request.cwd ? request.cwd : std::optional<std::string>(*root));
  co_return result;
}

}  // namespace zazava::agent
