#pragma once

// One complete (not streamed) upstream chat answer in the DadeZE
// chat-completion shape.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "zelm/core/chat/chat_message.h"
#include "zelm/core/chat/log_probs.h"
#include "zelm/core/chat/usage.h"
#include "zelm/core/chat/wire_record.h"
#include "zelm/core/errors/provider_error.h"

namespace zelm::chat {

// No catch-all: an unknown reason makes the whole answer unreadable.
enum class FinishReason { Stop, Length, ToolCalls, ContentFilter, FunctionCall };

struct ChatChoice {
  std::uint32_t index = 0;  // as received, not compared with the position
  ChatMessage message{};
  std::optional<FinishReason> finish_reason{};
  std::optional<LogProbs> logprobs{};
};

struct ChatResponse {
  std::string id{};
  std::string object{};
  std::int64_t created = 0;  // seconds since the Unix epoch, as sent
  std::string model{};
  std::vector<ChatChoice> choices{};
  std::optional<Usage> usage{};
  std::optional<std::string> system_fingerprint{};
};

// Reads an answer the client already parsed; every failure becomes a
// ResponseParsing error of the provider "dadeze_like" with the reader's text.
std::expected<ChatResponse, ProviderError> parse_chat_response_value(
    const boost::json::value& value);

// Reads an answer straight from the body text; the reader's error (with line
// and column) is the caller's to map.
std::expected<ChatResponse, std::string> parse_chat_response_text(std::string_view text);

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct EnumTraits<zelm::chat::FinishReason> {
  using R = zelm::chat::FinishReason;
  static constexpr std::array names{std::pair{R::Stop, std::string_view("stop")},
                                    std::pair{R::Length, std::string_view("length")},
                                    std::pair{R::ToolCalls, std::string_view("tool_calls")},
                                    std::pair{R::ContentFilter, std::string_view("content_filter")},
                                    std::pair{R::FunctionCall, std::string_view("function_call")}};
};

template <>
struct RecordTraits<zelm::chat::ChatChoice> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatChoice;
  static constexpr std::string_view name = "ChatChoice";
  static constexpr auto fields =
      std::tuple{field("index", &R::index).required(), field("message", &R::message).required(),
                 field("finish_reason", &R::finish_reason), field("logprobs", &R::logprobs)};
};

template <>
struct RecordTraits<zelm::chat::ChatResponse> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatResponse;
  static constexpr std::string_view name = "ChatResponse";
  static constexpr auto fields = std::tuple{field("id", &R::id).required(),
                                            field("object", &R::object).required(),
                                            field("created", &R::created).required(),
                                            field("model", &R::model).required(),
                                            field("choices", &R::choices).required(),
                                            field("usage", &R::usage),
                                            field("system_fingerprint", &R::system_fingerprint)};
};

}  // namespace zazava::json
