#pragma once

// Token accounting of one upstream answer. Counts are stored as reported:
// the total is never computed or checked, and an absent count stays absent.

#include <cstdint>
#include <optional>
#include <string>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct PromptTokensDetails {
  std::optional<std::uint32_t> cached_tokens{};
  std::optional<std::uint32_t> audio_tokens{};
};

struct CompletionTokensDetails {
  std::optional<std::uint32_t> reasoning_tokens{};
  std::optional<std::uint32_t> audio_tokens{};
};

struct ThinkingUsage {
  std::optional<std::uint32_t> thinking_tokens{};
  std::optional<std::uint32_t> budget_tokens{};
  std::optional<double> thinking_cost{};
  std::optional<std::string> provider{};
};

struct Usage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::optional<PromptTokensDetails> prompt_tokens_details{};
  std::optional<CompletionTokensDetails> completion_tokens_details{};
  std::optional<ThinkingUsage> thinking_usage{};
};

}  // namespace zelm::chat

namespace zazava::json {

// Where a details record is written, both counts are written, null when
// absent.
template <>
struct RecordTraits<zelm::chat::PromptTokensDetails> : zelm::chat::WireRecord {
  using R = zelm::chat::PromptTokensDetails;
  static constexpr std::string_view name = "PromptTokensDetails";
  static constexpr auto fields = std::tuple{field("cached_tokens", &R::cached_tokens),
                                            field("audio_tokens", &R::audio_tokens)};
};

template <>
struct RecordTraits<zelm::chat::CompletionTokensDetails> : zelm::chat::WireRecord {
  using R = zelm::chat::CompletionTokensDetails;
  static constexpr std::string_view name = "CompletionTokensDetails";
  static constexpr auto fields = std::tuple{field("reasoning_tokens", &R::reasoning_tokens),
                                            field("audio_tokens", &R::audio_tokens)};
};

template <>
struct RecordTraits<zelm::chat::ThinkingUsage> : zelm::chat::WireRecord {
  using R = zelm::chat::ThinkingUsage;
  static constexpr std::string_view name = "ThinkingUsage";
  static constexpr auto fields = std::tuple{
      field("thinking_tokens", &R::thinking_tokens), field("budget_tokens", &R::budget_tokens),
      field("thinking_cost", &R::thinking_cost), field("provider", &R::provider)};
};

template <>
struct RecordTraits<zelm::chat::Usage> : zelm::chat::WireRecord {
  using R = zelm::chat::Usage;
  static constexpr std::string_view name = "Usage";
  static constexpr auto fields =
      std::tuple{field("prompt_tokens", &R::prompt_tokens).required(),
                 field("completion_tokens", &R::completion_tokens).required(),
                 field("total_tokens", &R::total_tokens).required(),
                 field("prompt_tokens_details", &R::prompt_tokens_details),
                 field("completion_tokens_details", &R::completion_tokens_details),
                 field("thinking_usage", &R::thinking_usage)};
};

}  // namespace zazava::json
