#pragma once

// The agent's tools (function, custom and namespace tools in Responses form)
// as Chat Completions function tools, and the map that leads from a chat
// function name back to the agent's tool.

#include "zelm/server/routes/zazava/adapter/adapter_error.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelm::target_route {

struct ToolNameEntry {
  std::string name;                       // the tool's own name
  std::optional<std::string> name_space;  // the namespace tool it belongs to
  bool is_custom = false;                 // freeform input instead of JSON arguments

  bool operator==(const ToolNameEntry&) const = default;
};

// Chat function name -> the agent's tool. Plain top-level function tools
// have no entry.
using ToolNameMap = std::unordered_map<std::string, ToolNameEntry>;

struct ConvertedTools {
  boost::json::array tools;  // empty: the chat body gets no "tools"
  ToolNameMap tool_names;
};

std::expected<ConvertedTools, AdapterError> convert_request_tools(
    const std::vector<boost::json::value>& tools);

std::optional<boost::json::value> convert_function_tool(
    const boost::json::value& tool, std::optional<std::string_view> name_override);

std::optional<std::pair<std::string, boost::json::value>> apply_patch_tool_definition(
    const boost::json::value& tool, std::optional<std::string_view> name_override);

std::string sanitize_tool_name_part(std::string_view text);
std::string compose_tool_name(std::string_view name_space, std::string_view name);
std::string unique_tool_name(const std::string& candidate, const std::set<std::string>& used);
std::string resolve_chat_tool_name(const ToolNameMap& tool_names, std::string_view name_space,
                                   std::string_view name);

// One function_call / custom_tool_call input item as a chat tool-call entry.
std::expected<boost::json::value, AdapterError> convert_tool_call_items(
    const boost::json::value& item, const ToolNameMap& tool_names, bool is_custom_item);

}  // namespace zelm::target_route
