#include "desktop/agent/telemetry/turn_start_exchange.h"

#include <boost/json/object.hpp>

#include "common/text/unicode_text.h"

namespace zazava::agent {
namespace {

const boost::json::value* path(const boost::json::value& root,
                               std::initializer_list<std::string_view> keys) {
  const boost::json::value* at = &root;
  for (auto key : keys) {
    const auto* object = at->if_object();
    if (object == nullptr) return nullptr;
    at = object->if_contains(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

// The trimmed text of a string value; nothing for anything else or blank.
std::optional<std::string> trimmed_string(const boost::json::value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  auto trimmed = text::trim_white_space(std::string_view(value->get_string()));
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> trimmed_non_empty(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  auto trimmed = text::trim_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::expected<std::optional<TurnTelemetryRegistration>, std::string> parse_turn_start_exchange(
    std::string_view workspace_id, std::string_view profile_id, TurnStartRouteContext context,
    const boost::json::value& params, const boost::json::value& answer) {
  if (const auto* object = answer.if_object(); object && object->contains("error")) {
    return std::optional<TurnTelemetryRegistration>();
  }
  TurnTelemetryRegistration registration;
  registration.workspace_id = std::string(workspace_id);
  registration.profile_id = std::string(profile_id);
  const auto* thread_id = path(params, {"threadId"});
  registration.thread_id =
      thread_id && thread_id->is_string()
          ? std::string(text::trim_white_space(std::string_view(thread_id->get_string())))
          : std::string();
  if (registration.thread_id.empty()) {
    return std::unexpected(std::string("turn/start telemetry requires params.threadId"));
  }
  auto turn_id = trimmed_string(path(answer, {"result", "turn", "id"}));
  if (!turn_id) return std::unexpected(std::string("turn/start response missing result.turn.id"));
  registration.turn_id = std::move(*turn_id);

  const auto* object = params.if_object();
  if (object != nullptr && object->contains("collaborationMode")) {
    auto model = trimmed_string(path(params, {"collaborationMode", "settings", "model"}));
    if (!model) {
      return std::unexpected(
          std::string("turn/start collaborationMode.settings.model must be a non-empty string"));
    }
    registration.model_id = std::move(model);
  } else if (const auto* model = object ? object->if_contains("model") : nullptr) {
    if (model->is_string()) {
      auto trimmed = trimmed_string(model);
      if (!trimmed) return std::unexpected(std::string("turn/start model must not be empty"));
      registration.model_id = std::move(trimmed);
    } else if (model->is_null()) {
      registration.model_id = context.default_model_id;
    } else {
      return std::unexpected(std::string("turn/start model must be a string or null"));
    }
  } else {
    registration.model_id = context.default_model_id;
  }

  if (const auto* tier = object ? object->if_contains("serviceTier") : nullptr) {
    if (tier->is_string()) {
      auto trimmed = trimmed_string(tier);
      if (!trimmed) return std::unexpected(std::string("turn/start serviceTier must not be empty"));
      registration.service_tier = std::move(trimmed);
    } else if (!tier->is_null()) {
      return std::unexpected(std::string("turn/start serviceTier must be a string or null"));
    }
  } else {
    registration.service_tier = context.default_service_tier;
  }
  registration.provider_id = std::move(context.provider_id);
  registration.supplier_id = std::move(context.supplier_id);
  return std::optional<TurnTelemetryRegistration>(std::move(registration));
}

std::expected<std::string, std::string> thread_id_from_start_response(
    const boost::json::value& answer) {
  const auto* id = path(answer, {"result", "thread", "id"});
  if (id == nullptr || !id->is_string() ||
      text::trim_white_space(std::string_view(id->get_string())).empty()) {
    return std::unexpected(std::string("thread/start response missing result.thread.id"));
  }
  return std::string(id->get_string());
}

}  // namespace zazava::agent
