#pragma once

// The message of the gateway's internal chat model: who speaks, the content
// (a text or a list of content parts), the reasoning that came with it, and
// the tool and function calls an assistant turn asks for. Read from upstream
// answers with zazava::json::from_json / from_value; written into upstream
// request bodies by upstream_body.h.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zelm/core/chat/content_part.h"
#include "zelm/core/chat/thinking_content.h"
#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

enum class MessageRole { system, developer, user, assistant, tool, function };

// A text, or a list of parts (either may be empty). Told apart by the JSON
// type alone; anything else is "data did not match any variant of untagged
// enum MessageContent".
template <class Part>
struct BasicMessageContent : std::variant<std::string, std::vector<Part>> {
  using BasicMessageContent::variant::variant;
};

using MessageContent = BasicMessageContent<ContentPart>;
using RequestMessageContent = BasicMessageContent<RequestContentPart>;

struct FunctionCall {
  std::string name{};
  std::string arguments{};  // the JSON text as received, never parsed here
};

struct ToolCall {
  std::string id{};
  std::string type{};  // as received; no default
  FunctionCall function{};
};

struct ChatMessage {
  MessageRole role = MessageRole::user;
  std::optional<MessageContent> content{};
  std::optional<ThinkingContent> thinking{};
  std::optional<std::string> name{};
  std::optional<std::vector<ToolCall>> tool_calls{};  // empty and absent differ
  std::optional<std::string> tool_call_id{};
  std::optional<FunctionCall> function_call{};
};

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct EnumTraits<zelm::chat::MessageRole> {
  using R = zelm::chat::MessageRole;
  static constexpr std::array names{std::pair{R::system, std::string_view("system")},
                                    std::pair{R::developer, std::string_view("developer")},
                                    std::pair{R::user, std::string_view("user")},
                                    std::pair{R::assistant, std::string_view("assistant")},
                                    std::pair{R::tool, std::string_view("tool")},
                                    std::pair{R::function, std::string_view("function")}};
};

template <class Part>
struct UntaggedTraits<zelm::chat::BasicMessageContent<Part>> {
  static constexpr std::string_view name = "MessageContent";
};

template <>
struct RecordTraits<zelm::chat::FunctionCall> : zelm::chat::WireRecord {
  using R = zelm::chat::FunctionCall;
  static constexpr std::string_view name = "FunctionCall";
  static constexpr auto fields =
      std::tuple{field("name", &R::name).required(), field("arguments", &R::arguments).required()};
};

template <>
struct RecordTraits<zelm::chat::ToolCall> : zelm::chat::WireRecord {
  using R = zelm::chat::ToolCall;
  static constexpr std::string_view name = "ToolCall";
  static constexpr auto fields =
      std::tuple{field("id", &R::id).required(), field("type", &R::type).required(),
                 field("function", &R::function).required()};
};

template <>
struct RecordTraits<zelm::chat::ChatMessage> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatMessage;
  static constexpr std::string_view name = "ChatMessage";
  static constexpr auto fields =
      std::tuple{field("role", &R::role).required(),
                 field("content", &R::content).skip_if_absent(),
                 field("thinking", &R::thinking).skip_if_absent(),
                 field("name", &R::name).skip_if_absent(),
                 field("tool_calls", &R::tool_calls).skip_if_absent(),
                 field("tool_call_id", &R::tool_call_id).skip_if_absent(),
                 field("function_call", &R::function_call).skip_if_absent()};
};

}  // namespace zazava::json
