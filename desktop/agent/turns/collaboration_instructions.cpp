#include "desktop/agent/turns/collaboration_instructions.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <boost/asio/this_coro.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/agent/threads/thread_answers.h"
#include "desktop/agent/threads/thread_params.h"
#include "desktop/agent/turns/vantor_instructions.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {
namespace {

auto vantor_logger() {
  return log::logger("zazava_lib::codex");
}

std::string mode_key_of(std::string_view mode) {
  return text::to_ascii_lower(mode);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text::to_ascii_lower(a) == text::to_ascii_lower(b);
}

// The Vantor state of a thread and, when enabled, the Vantor text.
struct VantorLookup {
  VantorState state = VantorState::none;
  std::string text;
};

std::expected<VantorLookup, std::string> look_up_vantor(TurnAppState& state,
                                                        std::string_view thread_id) {
  std::lock_guard operation(state.threads.settings.model_instructions_lock());
  if (auto error = state.model_instructions_error.copy()) return std::unexpected(*error);
  VantorLookup lookup;
  {
    auto store = state.model_instructions.lock();
    for (const auto& entry : store->entries) {
      if (entry.thread_id == thread_id) {
        lookup.state = entry.enabled ? VantorState::enabled : VantorState::disabled;
        break;
      }
    }
  }
  if (lookup.state == VantorState::enabled) {
    auto text = trimmed_non_empty(state.threads.settings.current().codex_vantor_instructions);
    if (!text) {
      return std::unexpected(std::string(
          "Vantor instructions are empty; configure them in Codex prompt settings first"));
    }
    lookup.text = std::move(*text);
  }
  return lookup;
}

// The agent's built-in instructions of the mode, from the session's cache or
// fetched through a helper thread.
boost::asio::awaitable<std::expected<std::string, std::string>> built_in_instructions(
    SessionPtr session, const SessionRuntime& runtime, const boost::json::value& mode) {
  auto name = collaboration_mode_name(mode);
  if (!name) co_return std::unexpected(std::string("collaborationMode.mode is required"));
  const std::string key = mode_key_of(*name);
  auto cached = [&]() -> std::optional<std::string> {
    std::lock_guard lock(session->instructions_mutex);
    auto found = session->instructions_cache.find(key);
    if (found == session->instructions_cache.end()) return std::nullopt;
    return found->second;
  };
  if (auto hit = cached()) co_return *hit;
  auto fetch_guard = co_await session->instructions_lock.lock();
  if (auto hit = cached()) co_return *hit;

  auto helper_mode = helper_collaboration_mode(mode, trimmed_non_empty(runtime.model));
  if (!helper_mode) co_return std::unexpected(helper_mode.error());
  const auto& helper_settings = helper_mode->at("settings").as_object();
  const auto* helper_model = helper_settings.if_contains("model");
  if (helper_model == nullptr || !helper_model->is_string()) {
    co_return std::unexpected(std::string("collaborationMode.settings.model is required"));
  }
  const std::string model(helper_model->get_string());
  boost::json::object start{{"model", model}};
  if (auto provider = runtime_model_provider(runtime)) start["modelProvider"] = *provider;
  start["cwd"] = session->workspace().path;
  start["ephemeral"] = true;
  auto started = co_await send_app_server_request(session, "thread/start", std::move(start));
  if (!started) co_return std::unexpected(started.error());
  if (auto message = jsonrpc_error_message(*started)) co_return std::unexpected(*message);
  auto helper_id = thread_id_from_start_response(*started);
  if (!helper_id) co_return std::unexpected(helper_id.error());

  std::expected<std::string, std::string> fetched = std::unexpected(std::string());
  {
    // The executor first: g++ 12 destroys a temporary of a co_await expression
    // twice, and the receiver returned here is one.
    auto executor = co_await boost::asio::this_coro::executor;
    auto events = session->notifications().subscribe(executor);
    std::expected<boost::json::value, std::string> reported = std::unexpected(std::string());
    bool planned = true;
    if (key == "default") {
      boost::json::value plan_mode = plan_collaboration_mode(model);
      auto plan =
          co_await ensure_collaboration_instructions(session, events, *helper_id, plan_mode);
      if (!plan) {
        reported = std::unexpected(plan.error());
        planned = false;
      }
    }
    if (planned) {
      reported =
          co_await ensure_collaboration_instructions(session, events, *helper_id, *helper_mode);
    }
    if (!reported) {
      fetched = std::unexpected(reported.error());
    } else {
      auto settings = collaboration_mode_settings(*reported);
      const boost::json::value* text =
          settings ? (*settings)->if_contains("developer_instructions") : nullptr;
      if (!settings) {
        fetched = std::unexpected(settings.error());
      } else if (text == nullptr || !text->is_string() ||
                 text::trim_white_space(text->get_string()).empty()) {
        fetched = std::unexpected(fmt::format(
            "Codex returned empty built-in developer instructions for collaboration mode `{}`",
            key));
      } else {
        fetched = std::string(text::trim_white_space(text->get_string()));
        std::lock_guard lock(session->instructions_mutex);
        session->instructions_cache[key] = *fetched;
      }
    }
  }
  // Ephemeral threads cannot be deleted; unsubscribing unloads the helper.
  // The log line keeps its established wording.
  boost::json::object end{{"threadId", *helper_id}};
  auto ended = co_await send_app_server_request(session, "thread/unsubscribe", std::move(end));
  std::optional<std::string> end_error;
  if (!ended) {
    end_error = ended.error();
  } else {
    end_error = jsonrpc_error_message(*ended);
  }
  if (end_error) {
    vantor_logger()->warn("[zazava Vantor] failed to delete collaboration-mode helper thread: {}",
                          *end_error);
  }
  co_return fetched;
}

}  // namespace

std::optional<std::string> collaboration_mode_name(const boost::json::value& mode) {
  const auto* object = mode.if_object();
  const auto* name = object ? object->if_contains("mode") : nullptr;
  if (name == nullptr || !name->is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim_white_space(name->get_string());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::expected<boost::json::object*, std::string> collaboration_mode_settings(
    boost::json::value& mode) {
  auto* object = mode.if_object();
  auto* settings = object ? object->if_contains("settings") : nullptr;
  if (settings == nullptr || !settings->is_object()) {
    return std::unexpected(std::string("collaborationMode.settings is required"));
  }
  return &settings->get_object();
}

boost::json::value plan_collaboration_mode(std::string_view model) {
  return boost::json::object{
      {"mode", "plan"},
      {"settings",
       boost::json::object{
           {"model", model}, {"reasoning_effort", "medium"}, {"developer_instructions", nullptr}}}};
}

std::expected<boost::json::value, std::string> helper_collaboration_mode(
    const boost::json::value& mode, const std::optional<std::string>& fallback_model) {
  boost::json::value copy = mode;
  auto settings = collaboration_mode_settings(copy);
  if (!settings) return std::unexpected(settings.error());
  std::optional<std::string> model;
  if (const auto* own = (*settings)->if_contains("model"); own && own->is_string())
    model = trimmed_non_empty(std::string(own->get_string()));
  if (!model) model = trimmed_non_empty(fallback_model);
  if (!model) return std::unexpected(std::string("collaborationMode.settings.model is required"));
  (**settings)["model"] = *model;
  (**settings)["developer_instructions"] = nullptr;
  return copy;
}

std::expected<boost::json::value, std::string> build_default_collaboration_mode(
    const SessionRuntime& runtime, const std::optional<std::string>& model,
    const std::optional<std::string>& effort) {
  auto chosen_model = trimmed_non_empty(model);
  if (!chosen_model) chosen_model = trimmed_non_empty(runtime.model);
  if (!chosen_model) {
    return std::unexpected(std::string("default collaboration mode requires a model"));
  }
  auto chosen_effort = lower_trimmed_non_empty(effort);
  if (!chosen_effort) chosen_effort = lower_trimmed_non_empty(runtime.model_reasoning_effort);
  boost::json::object settings{{"model", *chosen_model}, {"developer_instructions", nullptr}};
  if (chosen_effort) settings["reasoning_effort"] = *chosen_effort;
  return boost::json::object{{"mode", "default"}, {"settings", std::move(settings)}};
}

bool match_collaboration_settings_update(const boost::json::value& message,
                                         std::string_view thread_id, std::string_view mode_key) {
  if (message_method(message) != "thread/settings/updated") return false;
  const auto* params = message.get_object().if_contains("params");
  if (params == nullptr || !params->is_object()) return false;
  const auto* id = params->get_object().if_contains("threadId");
  if (id == nullptr || !id->is_string() || id->get_string() != thread_id) return false;
  const auto* settings = params->get_object().if_contains("threadSettings");
  if (settings == nullptr || !settings->is_object()) return false;
  std::string_view reported;
  if (const auto* mode = settings->get_object().if_contains("collaborationMode");
      mode && mode->is_object()) {
    reported = json_str_field(*mode, "mode");
  }
  return equal_ignoring_ascii_case(reported, mode_key);
}

boost::asio::awaitable<std::expected<boost::json::value, std::string>>
ensure_collaboration_instructions(SessionPtr session, NotificationReceiver& events,
                                  std::string helper_thread_id, boost::json::value mode) {
  auto name = collaboration_mode_name(mode);
  if (!name) co_return std::unexpected(std::string("collaborationMode.mode is required"));
  const std::string key = mode_key_of(*name);
  boost::json::object params{{"threadId", helper_thread_id}, {"collaborationMode", mode}};
  auto answer =
      co_await send_app_server_request(session, "thread/settings/update", std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  if (auto message = jsonrpc_error_message(*answer)) co_return std::unexpected(*message);
  // Named: g++ 12 destroys the temporaries of a co_await expression twice.
  std::function<bool(const boost::json::value&)> matches = [&](const boost::json::value& message) {
    return match_collaboration_settings_update(message, helper_thread_id, key);
  };
  std::function<void(std::uint64_t)> on_lag = [&](std::uint64_t skipped) {
    log::logger("zazava_lib::codex")
        ->warn(
            "[zazava collab] skipped app-server events while waiting for "
            "thread/settings/updated thread_id={} skipped={}",
            helper_thread_id, skipped);
  };
  const auto deadline = std::chrono::steady_clock::now() + kHelperSettingsWait;
  auto confirmed =
      co_await wait_for_notification(events, deadline, std::move(matches), std::move(on_lag));
  if (!confirmed) {
    co_return std::unexpected(
        fmt::format("timed out resolving built-in collaboration instructions for mode `{}`", key));
  }
  const auto& settings = confirmed->at("params").at("threadSettings").as_object();
  const auto* reported = settings.if_contains("collaborationMode");
  if (reported == nullptr) {
    co_return std::unexpected(
        fmt::format("thread/settings/updated omitted collaborationMode for helper thread `{}`",
                    helper_thread_id));
  }
  co_return *reported;
}

boost::asio::awaitable<std::expected<VantorState, std::string>> prepare_turn_developer_instructions(
    TurnAppState& state, SessionPtr session, const SessionRuntime& runtime, std::string thread_id,
    std::optional<std::string> parent_thread_id, boost::json::object& params) {
  const std::string vantor_thread(
      text::trim_white_space(parent_thread_id ? *parent_thread_id : thread_id));
  if (vantor_thread.empty()) co_return std::unexpected(std::string("invalid thread id"));
  auto lookup = look_up_vantor(state, vantor_thread);
  if (!lookup) co_return std::unexpected(lookup.error());
  if (lookup->state == VantorState::none) co_return VantorState::none;

  auto* mode_member = params.if_contains("collaborationMode");
  if (mode_member == nullptr) {
    co_return std::unexpected(std::string(
        "thread-scoped Vantor state requires an explicit collaborationMode on turn/start"));
  }
  boost::json::value mode = *mode_member;
  auto settings = collaboration_mode_settings(mode);
  if (!settings) co_return std::unexpected(settings.error());
  std::string base;
  const auto* given = (*settings)->if_contains("developer_instructions");
  if (given != nullptr && given->is_string()) {
    auto stripped = extract_vantor_instructions(given->get_string());
    if (!stripped) co_return std::unexpected(stripped.error());
    base = std::move(*stripped);
  } else if (given == nullptr || given->is_null()) {
    auto built_in = co_await built_in_instructions(session, runtime, mode);
    if (!built_in) co_return std::unexpected(built_in.error());
    base = std::move(*built_in);
  } else {
    co_return std::unexpected(
        std::string("collaborationMode.settings.developer_instructions must be a string or null"));
  }
  auto composed = lookup->state == VantorState::enabled
                      ? compose_vantor_instructions(base, lookup->text)
                      : extract_vantor_instructions(base);
  if (!composed) co_return std::unexpected(composed.error());
  auto rewritten = collaboration_mode_settings(mode);
  (**rewritten)["developer_instructions"] = *composed;
  params["collaborationMode"] = std::move(mode);
  co_return lookup->state;
}

boost::asio::awaitable<void> complete_pending_vantor_disable(TurnAppState& state,
                                                             std::string thread_id) {
  const std::string thread(text::trim_white_space(thread_id));
  auto blocking_work = [&state, thread]()
      -> std::expected<std::optional<app_state::ModelInstructionsThreadStore>, std::string> {
    if (thread.empty()) return std::unexpected(std::string("invalid thread id"));
    std::lock_guard operation(state.threads.settings.model_instructions_lock());
    if (auto error = state.model_instructions_error.copy()) return std::unexpected(*error);
    auto store = state.model_instructions.lock();
    const bool pending =
        std::any_of(store->entries.begin(), store->entries.end(),
                    [&](const auto& entry) { return entry.thread_id == thread && !entry.enabled; });
    if (!pending) return std::nullopt;
    auto next = *store;
    if (next.revision != std::numeric_limits<std::uint64_t>::max()) ++next.revision;
    std::erase_if(next.entries, [&](const auto& entry) { return entry.thread_id == thread; });
    if (auto saved = app_state::save_app_state_document(state.threads.app_state_db,
                                                        kModelInstructionsDocument, next,
                                                        static_cast<std::int64_t>(now_ms()));
        !saved) {
      return std::unexpected(saved.error());
    }
    *store = next;
    return next;
  };
  auto completed =
      co_await codex_setup::run_blocking(state.threads.blocking, std::move(blocking_work));
  if (!completed) {
    vantor_logger()->error(
        "[zazava Vantor] turn accepted but pending disable persistence failed thread_id={} "
        "error={}",
        thread, completed.error());
    co_return;
  }
  if (*completed) state.threads.windows.emit(kModelInstructionsUpdatedEvent, **completed);
}

}  // namespace zazava::agent
