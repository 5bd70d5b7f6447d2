#include "zelm/core/chat/upstream_body.h"

#include "common/json/member_order.h"

namespace zelm::chat {
namespace {

// The record's written form with its members in name order.
template <class T>
boost::json::value sorted_value(const T& record) {
  boost::json::value value = zazava::json::to_value(record);
  zazava::json::sort_members(value);
  return value;
}

}  // namespace

boost::json::array chat_message_to_json_value(const std::vector<ChatMessage>& messages) {
  boost::json::array array;
  array.reserve(messages.size());
  for (const auto& message : messages)
    array.push_back(sorted_value(message));
  return array;
}

boost::json::array tool_to_json_value(const std::vector<Function>& functions) {
  boost::json::array array;
  array.reserve(functions.size());
  for (const auto& function : functions) {
    boost::json::object tool;
    tool["function"] = sorted_value(function);
    tool["type"] = "function";
    array.push_back(std::move(tool));
  }
  return array;
}

boost::json::value tool_choice_to_json_value(const ChatToolChoice& choice) {
  return sorted_value(choice);
}

boost::json::object response_format_to_json_value(const ChatResponseFormat& format) {
  return std::move(sorted_value(format).as_object());
}

void put_optional_value(boost::json::object& object, std::string_view name,
                        const std::optional<boost::json::value>& value) {
  object[name] = value ? *value : boost::json::value(nullptr);
}

void put_optional_u32(boost::json::object& object, std::string_view name,
                      std::optional<std::uint32_t> value) {
  object[name] =
      value ? boost::json::value(static_cast<std::int64_t>(*value)) : boost::json::value(nullptr);
}

}  // namespace zelm::chat
