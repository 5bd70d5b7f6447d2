#include "zelm/core/chat/reasoning_params.h"

#include <algorithm>
#include <string>

#include "common/json/member_order.h"
#include "common/text/unicode_text.h"

namespace zelm::chat {
namespace {

// The most reasoning tokens a DadeZE model is asked for.
constexpr std::uint32_t kDadezeReasoningTokenCap = 20000;

std::string_view effort_name(ThinkingEffort effort) {
  switch (effort) {
    case ThinkingEffort::low:
      return "low";
    case ThinkingEffort::medium:
      return "medium";
    case ThinkingEffort::high:
      return "high";
  }
  return "medium";
}

boost::json::value count(std::uint32_t value) {
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::string_view reasoning_family(std::string_view model) {
  const std::string name = zazava::text::to_unicode_lower(model);
  const auto contains = [&](std::string_view word) { return name.find(word) != std::string::npos; };
  const std::string_view prefix = std::string_view(name).substr(0, 2);
  if (contains("dadeze") || prefix == "o1" || prefix == "o3" || prefix == "o4") return "dadeze";
  if (contains("anthropic") || contains("claude")) return "anthropic";
  if (contains("deepseek")) return "deepseek";
  if (contains("gemini") || contains("google")) return "gemini";
  return "unknown";
}

boost::json::object build_reasoning_params(const ThinkingConfig& config, std::string_view model) {
  const std::string_view family = reasoning_family(model);
  boost::json::object params;
  if (family == "dadeze") {
    if (config.budget_tokens) {
      params["max_reasoning_tokens"] =
          count(std::min(*config.budget_tokens, kDadezeReasoningTokenCap));
    }
    if (config.include_thinking) params["include_reasoning"] = true;
    if (config.effort) params["reasoning_effort"] = effort_name(*config.effort);
  } else if (family == "anthropic") {
    if (config.enabled) {
      boost::json::object thinking{{"type", "enabled"}};
      if (config.budget_tokens) thinking["budget_tokens"] = count(*config.budget_tokens);
      params["thinking"] = std::move(thinking);
    }
  } else if (family == "deepseek") {
    if (config.effort) params["reasoning_effort"] = effort_name(*config.effort);
  } else if (family == "gemini") {
    if (config.enabled) {
      params["enableThinking"] = true;
      if (config.budget_tokens) params["thinkingBudget"] = count(*config.budget_tokens);
    }
  } else if (config.effort) {
    params["reasoning"] = boost::json::object{{"effort", effort_name(*config.effort)}};
  } else if (config.budget_tokens) {
    params["reasoning"] = boost::json::object{{"max_tokens", count(*config.budget_tokens)}};
  }
  boost::json::value sorted = std::move(params);
  zazava::json::sort_members(sorted);
  return std::move(sorted.as_object());
}

}  // namespace zelm::chat
