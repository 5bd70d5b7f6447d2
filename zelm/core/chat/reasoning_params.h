#pragma once

// The reasoning ("thinking") members that a multi-maker supplier expects for
// a model, in the form of the model's maker: an effort level, a token budget
// inside a "thinking" object, camel-case switches, or a "reasoning" object.
// The DadeZE-compatible client adds them only for the supplier named
// "openrouter".

#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/json/object.hpp>

namespace zelm::chat {

enum class ThinkingEffort { low, medium, high };

// The thinking settings of a chat request.
struct ThinkingConfig {
  std::optional<std::uint32_t> budget_tokens{};
  bool enabled = false;
  bool include_thinking = false;
  std::optional<ThinkingEffort> effort{};
};

// The family a model name belongs to: "dadeze", "anthropic", "deepseek",
// "gemini" or "unknown".
std::string_view reasoning_family(std::string_view model);

// The members to merge into the body for `model`; empty when none apply.
boost::json::object build_reasoning_params(const ThinkingConfig& config, std::string_view model);

}  // namespace zelm::chat
