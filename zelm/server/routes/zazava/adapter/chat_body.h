#pragma once

// The upstream Chat Completions body around a finished message list, shaped
// by the supplier profile (DeepSeek, MiMo, every other supplier).

#include "zelm/server/routes/zazava/adapter/responses_request.h"
#include "zelm/server/routes/zazava/adapter/tool_conversion.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace zelm::target_route {

struct SupplierProfile {
  bool deepseek = false;
  bool mimo = false;
};

bool is_deepseek_provider(std::string_view provider_type);
bool is_mimo_provider(std::string_view provider_type);
SupplierProfile supplier_profile(std::string_view provider_type);

std::optional<std::string> effective_reasoning_effort(const ZazavaResponsesRequest& request,
                                                      const SupplierProfile& profile);

// The chat form of the request's tool_choice, or none.
std::optional<boost::json::value> convert_tool_choice(const ZazavaResponsesRequest& request,
                                                      const ToolNameMap& tool_names);

boost::json::object assemble_chat_body(boost::json::array messages, const std::string& model,
                                       boost::json::array tools, const ToolNameMap& tool_names,
                                       const ZazavaResponsesRequest& request,
                                       const SupplierProfile& profile);

}  // namespace zelm::target_route
