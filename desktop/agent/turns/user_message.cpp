#include "desktop/agent/turns/user_message.h"

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/service_tiers.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/threads/remote_environments.h"
#include "desktop/agent/threads/thread_access_mode.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/agent/turns/collaboration_instructions.h"
#include "desktop/agent/turns/mobile_message_index.h"
#include "desktop/agent/turns/thread_turn_start.h"
#include "desktop/agent/turns/user_ingress.h"
#include "desktop/codex_setup/blocking_call.h"
#include "desktop/symphony/symphony_roots.h"

namespace zazava::agent {
namespace {

enum class IngressClass { desktop, phone, capacity_retry };

IngressClass ingress_class(const std::optional<std::string>& source) {
  if (!source) return IngressClass::desktop;
  const std::string normal = text::to_ascii_lower(text::trim_white_space(*source));
  if (normal == kIngressMobile) return IngressClass::phone;
  if (normal == kIngressCapacityRetry) return IngressClass::capacity_retry;
  return IngressClass::desktop;
}

std::string dash(const std::optional<std::string>& text) {
  return text ? *text : std::string("-");
}

}  // namespace

boost::asio::awaitable<std::expected<boost::json::value, std::string>> send_user_message_inner(
    TurnAppState& state, SendUserMessageRequest request) {
  ThreadAppState& threads = state.threads;
  const std::string& workspace_id = request.workspace_id;
  const std::string& thread_id = request.thread_id;
  const auto& asked = request.route;

  const std::optional<std::string> explicit_model = request.model_override_explicit.value_or(false)
                                                        ? trimmed_non_empty(request.model)
                                                        : std::nullopt;
  const auto route = threads.sessions.load_persisted_thread_route(workspace_id, thread_id);
  const bool exact = thread_route_matches_request(asked.profile_id, asked.supplier_id,
                                                  asked.real_provider_override, route);
  // The looser agreement is, by its owner's rule, the exact one.
  const bool loose = exact;
  std::optional<std::string> route_model;
  std::optional<std::string> route_effort;
  if (loose && route) {
    route_model = trimmed_non_empty(route->model_id);
    route_effort = lower_trimmed_non_empty(route->reasoning_effort);
  }
  const auto thread_tier =
      threads.sessions.resolve_thread_service_tier(workspace_id, thread_id, route);
  const auto model = first_non_empty_text(explicit_model, route_model);
  const auto requested_effort = lower_trimmed_non_empty(request.effort);
  const auto effort = requested_effort ? requested_effort
                      : explicit_model ? std::nullopt
                                       : route_effort;
  RouteRequest resolved = asked;
  if (exact && route) {
    resolved = RouteRequest{route->provider_id, route->supplier_id, route->real_provider_override,
                            route_session_key(*route, asked.session_profile_id)};
  }

  // Named: g++ 12 destroys an aggregate temporary of a co_await expression twice.
  RouteRequest runtime_route{resolved.profile_id, resolved.supplier_id,
                             resolved.real_provider_override, std::nullopt};
  auto runtime =
      co_await threads.sessions.build_session_runtime(workspace_id, runtime_route, model);
  if (!runtime) co_return std::unexpected(runtime.error());

  std::optional<std::string> kept_thread_tier = thread_tier;
  if (kept_thread_tier && !model_catalog_supports_fast_tier(*kept_thread_tier, *runtime, model))
    kept_thread_tier.reset();
  const bool tier_explicit = request.service_tier_explicit.value_or(false);
  std::optional<std::string> turn_tier = kept_thread_tier;
  if (tier_explicit) {
    turn_tier = normalize_service_tier(request.service_tier);
    if (turn_tier && !model_catalog_supports_fast_tier(*turn_tier, *runtime, model))
      turn_tier.reset();
  }
  const bool send_tier = tier_explicit || kept_thread_tier.has_value();

  if (request.window_label) {
    if (auto registered = state.thread_windows.register_thread_window(*request.window_label,
                                                                      workspace_id, thread_id);
        !registered) {
      log::logger("zazava_lib::codex")
          ->warn(
              "[browser-host-thread-window] send_user_message registration failed "
              "workspace_id={} thread_id={} window={} error={}",
              workspace_id, thread_id, *request.window_label, registered.error());
    }
  }

  struct SymphonySteps {
    int changes = 0;  // one front-end signal each
    std::optional<std::string> error;
  };
  auto blocking_work = [&threads, workspace_id, thread_id, text = request.text] {
    SymphonySteps steps;
    auto registered =
        symphony::register_symphony_root(threads.symphony_db, workspace_id, thread_id);
    if (!registered) {
      steps.error = registered.error();
      return steps;
    }
    steps.changes += *registered ? 1 : 0;
    auto adopted =
        symphony::adopt_symphony_root_title(threads.symphony_db, workspace_id, thread_id, text);
    if (!adopted) {
      steps.error = adopted.error();
      return steps;
    }
    steps.changes += *adopted ? 1 : 0;
    return steps;
  };
  auto symphony_steps =
      co_await codex_setup::run_blocking(threads.blocking, std::move(blocking_work));
  for (int change = 0; change < symphony_steps.changes; ++change)
    threads.windows.emit_signal(symphony::kStoreUpdatedEvent);
  if (symphony_steps.error) co_return std::unexpected(*symphony_steps.error);

  auto session =
      co_await threads.sessions.resolve_thread_session_connected(workspace_id, thread_id, resolved);
  if (!session) co_return std::unexpected(session.error());

  const auto image_refs = collect_input_image_refs(request.input_items);
  const IngressClass origin = ingress_class(request.ingress_source);
  const std::string_view ingress_method =
      origin == IngressClass::phone ? kMobileIngress : kDesktopIngress;
  const std::optional<std::string> message_id =
      origin == IngressClass::phone ? trimmed_non_empty(request.source_message_id) : std::nullopt;
  const std::string access_mode =
      resolve_thread_access_mode(threads, workspace_id, thread_id, request.access_mode);

  struct BeforeTurn {
    bool symphony_root = false;
    std::optional<PendingMobileMessageIndexEntry> pending;
  };
  auto blocking_work2 = [&threads, workspace_id, thread_id, message_id] {
    BeforeTurn out;
    if (auto store = symphony::load_symphony_store(threads.symphony_db))
      out.symphony_root = store->find_root(workspace_id, thread_id) != nullptr;
    if (message_id) {
      out.pending =
          prepare_mobile_message_index_entry(threads, workspace_id, thread_id, *message_id);
    }
    return out;
  };
  auto before = co_await codex_setup::run_blocking(threads.blocking, std::move(blocking_work2));

  boost::json::object params;
  params["threadId"] = thread_id;
  if (request.input_items) {
    params["input"] = *request.input_items;
  } else {
    params["input"] = boost::json::array{boost::json::object{
        {"type", "text"}, {"text", request.text}, {"text_elements", boost::json::array()}}};
  }
  if (message_id) params["clientUserMessageId"] = *message_id;
  set_model_param(params, model);
  if (effort) params["effort"] = *effort;
  if (request.collaboration_mode && !request.collaboration_mode->is_null()) {
    params["collaborationMode"] = *request.collaboration_mode;
  } else if (before.symphony_root) {
    auto mode = build_default_collaboration_mode(*runtime, model, effort);
    if (!mode) co_return std::unexpected(mode.error());
    params["collaborationMode"] = std::move(*mode);
  }
  if (auto personality = trimmed_non_empty(request.personality))
    params["personality"] = *personality;
  if (send_tier) {
    params["serviceTier"] =
        turn_tier ? boost::json::value(wire_service_tier(*turn_tier)) : boost::json::value(nullptr);
  }
  const std::string cwd = (*session)->workspace().path;
  thread_settings_access_policy(params, cwd, access_mode);
  if (auto applied = co_await apply_remote_environments_to_params(threads, workspace_id, thread_id,
                                                                  cwd, *session, params);
      !applied) {
    co_return std::unexpected(applied.error());
  }

  const auto* sent_model = params.if_contains("model");
  log::logger("zazava_lib::codex")
      ->info(
          "[zazava model-routing] turn/start workspace_id={} thread_id={} profile_id={} "
          "supplier_id={} session_profile_id={} runtime_model={} request_model={} "
          "model_provider={} real_provider_override={}",
          workspace_id, thread_id, dash(resolved.profile_id), dash(resolved.supplier_id),
          dash(resolved.session_profile_id), dash(runtime->model),
          sent_model && sent_model->is_string() ? std::string(sent_model->get_string())
                                                : std::string("-"),
          dash(runtime_model_provider(*runtime)), dash(resolved.real_provider_override));

  const bool registered_retry = origin == IngressClass::desktop;
  if (registered_retry) state.capacity_retry.register_thread(workspace_id, thread_id);
  TurnStartRequest turn{std::move(params), workspace_id, thread_id,   *runtime,
                        access_mode,       *session,     std::nullopt};
  auto answer = co_await start_thread_turn(state, std::move(turn));
  if (!answer) {
    if (registered_retry) state.capacity_retry.unregister_thread(workspace_id, thread_id);
    co_return std::unexpected(answer.error());
  }
  if (jsonrpc_error_message(*answer)) {
    if (registered_retry) state.capacity_retry.unregister_thread(workspace_id, thread_id);
    co_return std::move(*answer);
  }

  if (origin != IngressClass::capacity_retry) {
    if (auto activated = co_await activate_remote_thread_attachment(threads, thread_id);
        !activated) {
      co_return std::unexpected(activated.error());
    }
    if (before.pending) {
      auto blocking_work3 = [&state, pending = *before.pending] {
        record_mobile_message_index_entry(state, pending);
        return true;
      };
      co_await codex_setup::run_blocking(threads.blocking, std::move(blocking_work3));
    }
    emit_mobile_user_ingress(state, workspace_id, (*session)->profile_id(), thread_id, request.text,
                             image_refs, ingress_method, message_id);
  }

  const bool effort_given = request.effort.has_value() || explicit_model.has_value();
  PreferenceChoice effort_choice;
  if (effort_given) effort_choice = requested_effort;
  PreferenceChoice tier_choice;
  if (tier_explicit) tier_choice = request.service_tier;
  if (explicit_model || effort_choice || tier_choice) {
    if (auto stored = co_await threads.workspace_service.persist_thread_runtime_preference(
            workspace_id, thread_id, *runtime, model, effort_choice, tier_choice);
        !stored) {
      co_return std::unexpected(stored.error());
    }
  }
  co_return std::move(*answer);
}

}  // namespace zazava::agent
