#pragma once

// Log probabilities of the generated tokens of one upstream choice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

struct TopLogProb {
  std::string token{};
  double logprob = 0;
  std::optional<std::vector<std::uint8_t>> bytes{};
};

struct TokenLogProb {
  std::string token{};
  double logprob = 0;
  std::optional<std::vector<std::uint8_t>> bytes{};
  std::optional<std::vector<TopLogProb>> top_logprobs{};
};

struct LogProbs {
  std::vector<TokenLogProb> content{};  // required; null is refused too
  std::optional<std::string> refusal{};
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::TopLogProb> : zelm::chat::WireRecord {
  using R = zelm::chat::TopLogProb;
  static constexpr std::string_view name = "TopLogProb";
  static constexpr auto fields =
      std::tuple{field("token", &R::token).required(), field("logprob", &R::logprob).required(),
                 field("bytes", &R::bytes)};
};

template <>
struct RecordTraits<zelm::chat::TokenLogProb> : zelm::chat::WireRecord {
  using R = zelm::chat::TokenLogProb;
  static constexpr std::string_view name = "TokenLogProb";
  static constexpr auto fields =
      std::tuple{field("token", &R::token).required(), field("logprob", &R::logprob).required(),
                 field("bytes", &R::bytes), field("top_logprobs", &R::top_logprobs)};
};

template <>
struct RecordTraits<zelm::chat::LogProbs> : zelm::chat::WireRecord {
  using R = zelm::chat::LogProbs;
  static constexpr std::string_view name = "LogProbs";
  static constexpr auto fields =
      std::tuple{field("content", &R::content).required(), field("refusal", &R::refusal)};
};

}  // namespace zazava::json
