#include "desktop/agent/threads/thread_history.h"

#include <fmt/format.h>

#include "common/text/unicode_text.h"

namespace zazava::agent {

std::string history_protocol_unsupported_error(std::string_view method, std::string_view detail) {
  return fmt::format("codex_history_protocol_unsupported:{}:{}", method, detail);
}

std::expected<boost::json::value, std::string> map_history_protocol_error(
    std::string_view method, boost::json::value answer) {
  const auto* object = answer.if_object();
  const auto* error = object ? object->if_contains("error") : nullptr;
  const auto* message =
      error && error->is_object() ? error->get_object().if_contains("message") : nullptr;
  if (message == nullptr || !message->is_string()) return answer;
  const std::string text(message->get_string());
  const std::string lower = text::to_ascii_lower(text);
  for (std::string_view phrase :
       {"method not found", "unknown method", "experimental api", "not supported"}) {
    if (lower.find(phrase) != std::string::npos) {
      return std::unexpected(history_protocol_unsupported_error(method, text));
    }
  }
  return std::unexpected(text);
}

void apply_resume_history_page(boost::json::object& params, bool paginated) {
  params["excludeTurns"] = true;
  params["initialTurnsPage"] = boost::json::object{{"limit", paginated ? 100 : 25},
                                                   {"sortDirection", "desc"},
                                                   {"itemsView", paginated ? "notLoaded" : "full"}};
}

std::expected<std::string, std::string> parse_thread_history_sort_direction(
    const std::optional<std::string>& text, std::string_view default_direction) {
  std::string_view chosen = text ? text::trim_white_space(*text) : std::string_view();
  if (chosen.empty()) chosen = default_direction;
  std::string lower = text::to_ascii_lower(chosen);
  if (lower == "desc" || lower == "asc") return lower;
  return std::unexpected(fmt::format("invalid thread history sort direction: {}", lower));
}

std::expected<std::string, std::string> parse_turn_items_view(
    const std::optional<std::string>& text) {
  std::string_view trimmed = text ? text::trim_white_space(*text) : std::string_view();
  if (trimmed.empty()) return std::string("summary");
  if (trimmed == "full" || trimmed == "notLoaded" || trimmed == "summary")
    return std::string(trimmed);
  return std::unexpected(fmt::format("invalid turn items view: {}", trimmed));
}

std::expected<boost::json::value, std::string> require_history_result_data(
    std::string_view method, boost::json::value answer) {
  auto mapped = map_history_protocol_error(method, std::move(answer));
  if (!mapped) return mapped;
  const auto* object = mapped->if_object();
  const auto* result = object ? object->if_contains("result") : nullptr;
  const auto* data =
      result && result->is_object() ? result->get_object().if_contains("data") : nullptr;
  if (data == nullptr || !data->is_array()) {
    return std::unexpected(
        history_protocol_unsupported_error(method, "response is missing result.data"));
  }
  return mapped;
}

bool is_thread_not_found_error(std::string_view error, std::string_view thread_id) {
  return text::trim_white_space(error) == fmt::format("thread not found: {}", thread_id);
}

std::vector<std::string> profiles_linked_to_model_provider(
    const std::vector<settings::ProviderProfile>& profiles,
    const std::optional<std::string>& model_provider) {
  std::vector<std::string> ids;
  if (!model_provider || text::trim_white_space(*model_provider).empty()) return ids;
  for (const auto& profile : profiles) {
    if (profile.runtime_model_provider == model_provider ||
        profile.linked_model_provider == model_provider) {
      ids.push_back(profile.id);
    }
  }
  return ids;
}

}  // namespace zazava::agent
