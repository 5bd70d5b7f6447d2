#include "zelm/core/chat/chat_response.h"

namespace zelm::chat {

std::expected<ChatResponse, ProviderError> parse_chat_response_value(
    const boost::json::value& value) {
  auto response = zazava::json::from_value<ChatResponse>(value);
  if (!response)
    return std::unexpected(
        ProviderError(ProviderError::ResponseParsing{"dadeze_like", response.error()}));
  return std::move(*response);
}

std::expected<ChatResponse, std::string> parse_chat_response_text(std::string_view text) {
  return zazava::json::from_json<ChatResponse>(text);
}

}  // namespace zelm::chat
