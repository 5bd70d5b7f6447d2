#pragma once

// Writers of the pieces of an upstream chat request body: the message list,
// the tool list, the tool choice and the response format of the internal
// chat request. Each gives a JSON value tree whose objects list their
// members in name order, as the suppliers' reference clients do; the body
// builders put them under "messages", "tools", "tool_choice" and
// "response_format". They write what the records hold: nothing is
// validated, trimmed or filled in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "zelm/core/chat/chat_message.h"
#include "zelm/core/chat/tools.h"
#include "zelm/core/chat/wire_record.h"

namespace zelm::chat {

// The tool choice of the internal chat request.
struct ChatToolChoiceFunction {
  std::string type{};
  std::optional<ToolChoiceFunctionSpec> function{};  // written as null when absent
};

struct ChatToolChoice : std::variant<std::string, ChatToolChoiceFunction> {
  using variant::variant;
};

// The response format of the internal chat request.
struct ChatResponseFormat {
  std::string type{};
  std::optional<boost::json::value> json_schema{};
  std::optional<std::string> response_type{};
};

boost::json::array chat_message_to_json_value(const std::vector<ChatMessage>& messages);
// Every function as {"type": "function", "function": {...}}.
boost::json::array tool_to_json_value(const std::vector<Function>& functions);
boost::json::value tool_choice_to_json_value(const ChatToolChoice& choice);
boost::json::object response_format_to_json_value(const ChatResponseFormat& format);

// Member writers shared with other writers that put absent members as null.
void put_optional_value(boost::json::object& object, std::string_view name,
                        const std::optional<boost::json::value>& value);
void put_optional_u32(boost::json::object& object, std::string_view name,
                      std::optional<std::uint32_t> value);

}  // namespace zelm::chat

namespace zazava::json {

template <>
struct RecordTraits<zelm::chat::ChatToolChoiceFunction> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatToolChoiceFunction;
  static constexpr std::string_view name = "ChatToolChoiceFunction";
  static constexpr auto fields =
      std::tuple{field("type", &R::type).required(), field("function", &R::function)};
};

template <>
struct UntaggedTraits<zelm::chat::ChatToolChoice> {
  static constexpr std::string_view name = "ChatToolChoice";
};

template <>
struct RecordTraits<zelm::chat::ChatResponseFormat> : zelm::chat::WireRecord {
  using R = zelm::chat::ChatResponseFormat;
  static constexpr std::string_view name = "ChatResponseFormat";
  static constexpr auto fields = std::tuple{
      field("type", &R::type).required(), field("json_schema", &R::json_schema).skip_if_absent(),
      field("response_type", &R::response_type).skip_if_absent()};
};

}  // namespace zazava::json
