#pragma once

// A whole Chat Completions answer as a Responses response object, and the
// rules the streamed path shares with it (content text, usage, reasoning
// item, custom-tool input).

#include "zelm/server/routes/zazava/adapter/request_conversion.h"
#include "zelm/server/routes/zazava/adapter/responses_request.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelm::target_route {

using ReplayPairs = std::vector<std::pair<std::string, std::string>>;

struct MappedChatResponse {
  boost::json::object response;
  ReplayPairs replay_pairs;  // (call id, reasoning text)
};

MappedChatResponse chat_completion_to_response(const boost::json::value& completion,
                                               const ZazavaResponsesRequest& request,
                                               const ConvertedChatRequest& converted);

std::optional<std::string> chat_content_text(const boost::json::value& content);
std::optional<boost::json::object> map_chat_usage(const boost::json::value* usage);
boost::json::object build_reasoning_item(std::string id, std::string text, std::string status);
std::string custom_tool_input_from_arguments(std::string_view arguments, bool apply_patch);

}  // namespace zelm::target_route
