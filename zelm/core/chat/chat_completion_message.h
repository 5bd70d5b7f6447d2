#pragma once

// The message of a chat completion request body (member "messages"), read
// straight from the body text. Distinct from the internal ChatMessage: its
// role enum declares function before tool, its members stand in another
// order, it may carry inline audio, and its audio parts need a format.
// dadeze_message_to_chat_message (message_conversion.h) turns it into a
// ChatMessage.

#include <optional>
#include <string>
#include <vector>

#include "zelm/core/chat/chat_message.h"
#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

enum class ChatCompletionRole { system, developer, user, assistant, function, tool };

struct ChatCompletionMessage {
  ChatCompletionRole role = ChatCompletionRole::user;
  std::optional<RequestMessageContent> content{};
  std::optional<std::string> name{};
  std::optional<FunctionCall> function_call{};
  std::optional<std::vector<ToolCall>> tool_calls{};  // empty and absent differ
  std::optional<std::string> tool_call_id{};
  std::optional<AudioContent> audio{};
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct EnumTraits<zelm::chat::ChatCompletionRole> {
  using R = zelm::chat::ChatCompletionRole;
  static constexpr std::array names{std::pair{R::system, std::string_view("system")},
                                    std::pair{R::developer, std::string_view("developer")},
                                    std::pair{R::user, std::string_view("user")},
                                    std::pair{R::assistant, std::string_view("assistant")},
                                    std::pair{R::function, std::string_view("function")},
                                    std::pair{R::tool, std::string_view("tool")}};
};

template <>
struct RecordTraits<zelm::chat::ChatCompletionMessage> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatCompletionMessage;
  // Clients see the same record name as for the internal message.
  static constexpr std::string_view name = "ChatMessage";
  static constexpr auto fields =
      std::tuple{field("role", &R::role).required(),
                 field("content", &R::content).skip_if_absent(),
                 field("name", &R::name).skip_if_absent(),
                 field("function_call", &R::function_call).skip_if_absent(),
                 field("tool_calls", &R::tool_calls).skip_if_absent(),
                 field("tool_call_id", &R::tool_call_id).skip_if_absent(),
                 field("audio", &R::audio).skip_if_absent()};
};

}  // namespace zazava::json
