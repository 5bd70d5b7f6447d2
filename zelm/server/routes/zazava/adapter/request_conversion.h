#pragma once

// One Responses request (instructions, chat-style messages, typed input
// items, tools) as the body of one upstream Chat Completions call. Stateless:
// the whole transcript travels with every request; the only remembered data
// is the reasoning replay map the caller looked up.

#include "zelm/server/routes/zazava/adapter/adapter_error.h"
#include "zelm/server/routes/zazava/adapter/reasoning_replay.h"
#include "zelm/server/routes/zazava/adapter/responses_request.h"
#include "zelm/server/routes/zazava/adapter/tool_conversion.h"
#include "zelm/server/routes/zazava/target.h"

#include <boost/json/object.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

struct ConvertedChatRequest {
  std::string model;
  boost::json::object body;
  ToolNameMap tool_names;
};

std::string map_responses_role(std::string_view role);
boost::json::object role_message(std::string_view role, std::optional<boost::json::value> content);

std::expected<ConvertedChatRequest, AdapterError> responses_request_to_chat_request(
    const ZazavaResponsesRequest& request, const ZazavaTarget& target,
    const ReasoningReplayMap& replay);

}  // namespace zelm::target_route
