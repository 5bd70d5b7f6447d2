#include "zelm/core/chat/message_conversion.h"

#include <utility>

namespace zelm::chat {
namespace {

MessageRole role_of(ChatCompletionRole role) {
  switch (role) {
    case ChatCompletionRole::system:
      return MessageRole::system;
    case ChatCompletionRole::developer:
      return MessageRole::developer;
    case ChatCompletionRole::user:
      return MessageRole::user;
    case ChatCompletionRole::assistant:
      return MessageRole::assistant;
    case ChatCompletionRole::function:
      return MessageRole::function;
    case ChatCompletionRole::tool:
      return MessageRole::tool;
  }
  return MessageRole::user;
}

ContentPart part_of(RequestContentPart part) {
  return std::visit(
      [](auto&& kind) -> ContentPart {
        using Kind = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, AudioPart<AudioContent>>) {
          return AudioPart<AudioData>{
              AudioData{std::move(kind.audio.data), std::move(kind.audio.format)}};
        } else {
          return std::move(kind);
        }
      },
      std::move(static_cast<RequestContentPart::variant&>(part)));
}

MessageContent content_of(RequestMessageContent content) {
  if (auto* text = std::get_if<std::string>(&content)) return MessageContent(std::move(*text));
  auto& request_parts = std::get<std::vector<RequestContentPart>>(content);
  std::vector<ContentPart> parts;
  parts.reserve(request_parts.size());
  for (auto& part : request_parts)
    parts.push_back(part_of(std::move(part)));
  return MessageContent(std::move(parts));
}

}  // namespace

ChatMessage dadeze_message_to_chat_message(ChatCompletionMessage message) {
  ChatMessage out;
  out.role = role_of(message.role);
  if (message.content) out.content = content_of(std::move(*message.content));
  out.name = std::move(message.name);
  out.tool_calls = std::move(message.tool_calls);
  out.tool_call_id = std::move(message.tool_call_id);
  out.function_call = std::move(message.function_call);
  return out;
}

}  // namespace zelm::chat
