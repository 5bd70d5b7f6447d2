#include "desktop/agent/threads/thread_answers.h"

#include <boost/json/object.hpp>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/thread_route_rules.h"
#include "desktop/agent/threads/thread_history.h"
#include "desktop/agent/threads/thread_params.h"

namespace zazava::agent {
namespace {

constexpr std::int64_t kInvalidRequestCode = -32600;
constexpr std::string_view kPaginatedUnsupported =
    "paginated threads require thread/turns/list and thread/items/list support";

const boost::json::value* find_path(const boost::json::value& root,
                                    std::initializer_list<std::string_view> path) {
  const boost::json::value* at = &root;
  for (const auto key : path) {
    const auto* object = at->if_object();
    if (object == nullptr) return nullptr;
    at = object->if_contains(key);
    if (at == nullptr) return nullptr;
  }
  return at;
}

std::expected<boost::json::value, std::string> require_history_mode(std::string_view method,
                                                                    boost::json::value answer,
                                                                    bool paginated) {
  auto mapped = map_history_protocol_error(method, std::move(answer));
  if (!mapped) return mapped;
  const std::string_view expected = paginated ? "paginated" : "legacy";
  const auto* mode = find_path(*mapped, {"result", "thread", "historyMode"});
  if (mode == nullptr || !mode->is_string() || mode->get_string() != expected) {
    return std::unexpected(history_protocol_unsupported_error(
        method,
        std::string("response did not confirm ") + std::string(expected) + " history mode"));
  }
  return mapped;
}

}  // namespace

std::uint64_t non_negative_integer(const boost::json::value* value) {
  if (value == nullptr) return 0;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0)
    return static_cast<std::uint64_t>(value->get_int64());
  return 0;
}

std::optional<std::string> jsonrpc_error_message(const boost::json::value& answer) {
  const auto* message = find_path(answer, {"error", "message"});
  if (message == nullptr || !message->is_string()) return std::nullopt;
  return std::string(message->get_string());
}

bool paginated_history_unsupported_error(const boost::json::value& answer) {
  const auto* code = find_path(answer, {"error", "code"});
  const auto* message = find_path(answer, {"error", "message"});
  if (code == nullptr || message == nullptr || !message->is_string()) return false;
  const bool code_matches = (code->is_int64() && code->get_int64() == kInvalidRequestCode);
  return code_matches && message->get_string() == kPaginatedUnsupported;
}

std::expected<boost::json::value, std::string> parse_thread_start_history_mode(
    boost::json::value answer, bool paginated) {
  return require_history_mode("thread/start", std::move(answer), paginated);
}

std::expected<boost::json::value, std::string> parse_thread_resume_history(
    boost::json::value answer, bool paginated) {
  constexpr std::string_view kMethod = "thread/resume";
  auto checked = require_history_mode(kMethod, std::move(answer), paginated);
  if (!checked) return checked;
  const auto* turns = find_path(*checked, {"result", "thread", "turns"});
  if (turns == nullptr || !turns->is_array()) {
    return std::unexpected(
        history_protocol_unsupported_error(kMethod, "response is missing thread.turns"));
  }
  if (!turns->get_array().empty()) {
    return std::unexpected(
        history_protocol_unsupported_error(kMethod, "excludeTurns was not honored"));
  }
  const auto* page = find_path(*checked, {"result", "initialTurnsPage", "data"});
  if (page == nullptr || !page->is_array()) {
    return std::unexpected(
        history_protocol_unsupported_error(kMethod, "response is missing initialTurnsPage.data"));
  }
  return checked;
}

ReportedServiceTier response_thread_service_tier(const boost::json::value& answer) {
  const auto* tier = find_path(answer, {"result", "thread", "serviceTier"});
  if (tier == nullptr) tier = find_path(answer, {"result", "serviceTier"});
  if (tier == nullptr) return {};
  if (tier->is_null()) return {true, std::nullopt};
  if (tier->is_string()) {
    return {true, normalize_service_tier(std::string(tier->get_string()))};
  }
  return {};
}

void annotate_thread_response_runtime(boost::json::value& answer, const SessionRuntime& runtime,
                                      const std::optional<std::string>& effort,
                                      const std::optional<std::string>& service_tier,
                                      const std::optional<std::string>& cwd) {
  auto* object = answer.if_object();
  auto* result_value = object ? object->if_contains("result") : nullptr;
  if (result_value == nullptr || !result_value->is_object()) return;
  auto& result = result_value->get_object();
  if (auto model = trimmed_non_empty(runtime.model)) result["model"] = *runtime.model;
  if (auto provider = runtime_model_provider(runtime)) result["modelProvider"] = *provider;
  auto chosen_effort = lower_trimmed_non_empty(effort);
  if (!chosen_effort) chosen_effort = lower_trimmed_non_empty(runtime.model_reasoning_effort);
  if (chosen_effort) result["reasoningEffort"] = *chosen_effort;
  auto tier = normalize_service_tier(service_tier);
  if (!tier) tier = normalize_service_tier(runtime.service_tier);
  if (tier) result["serviceTier"] = *tier;
  if (auto folder = trimmed_non_empty(cwd)) result["cwd"] = *folder;
}

}  // namespace zazava::agent
