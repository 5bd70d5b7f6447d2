#include "zelm/server/routes/zazava/adapter/tool_conversion.h"

#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <fmt/format.h>

#include <cctype>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

constexpr std::string_view kApplyPatchDefaultDescription = "Apply a Codex patch.";
constexpr std::string_view kApplyPatchInstruction =
    "Provide the complete Codex apply_patch payload in `patch`, including `*** Begin Patch` and "
    "`*** End Patch`.";
constexpr std::string_view kApplyPatchArgumentDescription =
    "Complete Codex apply_patch payload. Use the exact `*** Begin Patch` / file operation / hunk "
    "/ `*** End Patch` format.";
constexpr std::string_view kCustomInputDescription = "Raw freeform input for this custom tool.";

// The tool's name: function.name when `function` is an object holding a
// name, else its own name; valid only as a non-blank string.
std::optional<std::string> tool_name_of(const json::object& tool) {
  const json::value* name = nullptr;
  if (const auto* function = object_member(tool, "function");
      function != nullptr && function->contains("name")) {
    name = function->if_contains("name");
  } else {
    name = tool.if_contains("name");
  }
  if (name == nullptr || !name->is_string() || is_blank(name->get_string())) return std::nullopt;
  return std::string(name->get_string());
}

json::object single_string_argument(std::string_view key, std::string_view description) {
  json::object property{{"type", "string"}, {"description", description}};
  json::object properties;
  properties[key] = std::move(property);
  return json::object{{"type", "object"},
                      {"properties", std::move(properties)},
                      {"required", json::array{json::string(key)}},
                      {"additionalProperties", false}};
}

}  // namespace

std::optional<json::value> convert_function_tool(const json::value& tool,
                                                 std::optional<std::string_view> name_override) {
  const auto* object = tool.if_object();
  if (object == nullptr) return std::nullopt;
  if (const auto* function = object_member(*object, "function")) {
    json::object copy = *function;
    if (name_override) copy["name"] = *name_override;
    const auto name = string_member(copy, "name");
    if (!name || is_blank(*name)) return std::nullopt;
    return json::value(json::object{{"type", "function"}, {"function", std::move(copy)}});
  }
  std::string name;
  if (name_override) {
    name = std::string(*name_override);
  } else {
    const auto own = string_member(*object, "name");
    if (!own) return std::nullopt;
    name = std::string(*own);
  }
  if (is_blank(name)) return std::nullopt;
  json::object function{{"name", name}};
  if (const auto* description = object->if_contains("description")) {
    function["description"] = *description;
  }
  if (const auto* parameters = object->if_contains("parameters")) {
    function["parameters"] = *parameters;
  } else if (const auto* schema = object->if_contains("schema")) {
    function["parameters"] = *schema;
  } else {
    function["parameters"] = json::object{{"type", "object"}, {"properties", json::object{}}};
  }
  if (const auto* strict = object->if_contains("strict")) function["strict"] = *strict;
  return json::value(json::object{{"type", "function"}, {"function", std::move(function)}});
}

std::optional<std::pair<std::string, json::value>> apply_patch_tool_definition(
    const json::value& tool, std::optional<std::string_view> name_override) {
  const auto* object = tool.if_object();
  if (object == nullptr) return std::nullopt;
  const auto tool_name = tool_name_of(*object);
  if (!tool_name) return std::nullopt;
  std::string chat_name = name_override ? std::string(*name_override) : *tool_name;
  json::object function{{"name", chat_name}};
  if (*tool_name == "apply_patch") {
    std::string base(kApplyPatchDefaultDescription);
    if (const auto description = string_member(*object, "description");
        description && !is_blank(*description)) {
      base = std::string(*description);
    }
    function["description"] = fmt::format("{}\n\n{}", base, kApplyPatchInstruction);
    function["parameters"] = single_string_argument("patch", kApplyPatchArgumentDescription);
  } else {
    if (const auto description = string_member(*object, "description")) {
      function["description"] = *description;
    }
    function["parameters"] = single_string_argument("input", kCustomInputDescription);
  }
  return std::pair{
      std::move(chat_name),
      json::value(json::object{{"type", "function"}, {"function", std::move(function)}})};
}

std::string sanitize_tool_name_part(std::string_view text) {
  if (text.empty()) return "tool";
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (byte >= 0xF0) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
    }
    const bool keep = length == 1 && (std::isalnum(byte) != 0 || byte == '-' || byte == '_');
    if (keep) {
      out.push_back(static_cast<char>(byte));
    } else if (out.empty() || out.back() != '_') {
      out.push_back('_');
    }
    i += length;
  }
  return out;
}

std::string compose_tool_name(std::string_view name_space, std::string_view name) {
  auto a = sanitize_tool_name_part(name_space);
  const auto b = sanitize_tool_name_part(name);
  if (a.back() == '_' || b.front() == '_') return a + b;
  return a + "_" + b;
}

std::string unique_tool_name(const std::string& candidate, const std::set<std::string>& used) {
  if (!used.contains(candidate)) return candidate;
  for (std::size_t n = 2;; ++n) {
    auto name = fmt::format("{}_{}", candidate, n);
    if (!used.contains(name)) return name;
  }
}

std::string resolve_chat_tool_name(const ToolNameMap& tool_names, std::string_view name_space,
                                   std::string_view name) {
  for (const auto& [chat_name, entry] : tool_names) {
    if (entry.name_space && *entry.name_space == name_space && entry.name == name) {
      return chat_name;
    }
  }
  return compose_tool_name(name_space, name);
}

std::expected<ConvertedTools, AdapterError> convert_request_tools(
    const std::vector<json::value>& tools) {
  ConvertedTools result;
  std::set<std::string> used;
  for (const auto& tool : tools) {
    const auto* object = tool.if_object();
    if (object == nullptr) continue;
    const auto type = string_member(*object, "type");
    if (!type || (*type != "function" && *type != "custom")) continue;
    if (auto name = tool_name_of(*object)) used.insert(std::move(*name));
  }
  for (const auto& tool : tools) {
    const auto* object = tool.if_object();
    if (object == nullptr) continue;
    const auto type = string_member(*object, "type");
    if (!type) continue;
    if (*type == "custom") {
      auto converted = apply_patch_tool_definition(tool, std::nullopt);
      if (!converted) continue;
      used.insert(converted->first);
      result.tool_names[converted->first] =
          ToolNameEntry{*tool_name_of(*object), std::nullopt, true};
      result.tools.push_back(std::move(converted->second));
    } else if (*type == "function") {
      auto converted = convert_function_tool(tool, std::nullopt);
      if (!converted) continue;
      if (auto name = string_member(converted->at("function"), "name")) {
        used.insert(std::string(*name));
      }
      result.tools.push_back(std::move(*converted));
    } else if (*type == "namespace") {
      const auto name_space = string_member(*object, "name");
      const auto* members = array_member(*object, "tools");
      if (!name_space || is_blank(*name_space) || members == nullptr || members->empty()) continue;
      for (const auto& member : *members) {
        const auto* member_object = member.if_object();
        if (member_object == nullptr) continue;
        const auto member_type = string_member(*member_object, "type");
        if (!member_type || (*member_type != "custom" && *member_type != "function")) continue;
        const auto member_name = tool_name_of(*member_object);
        if (!member_name) continue;
        const auto chat_name = unique_tool_name(compose_tool_name(*name_space, *member_name), used);
        const bool custom = *member_type == "custom";
        std::optional<json::value> chat_tool;
        if (custom) {
          if (auto converted = apply_patch_tool_definition(member, chat_name)) {
            chat_tool = std::move(converted->second);
          }
        } else {
          chat_tool = convert_function_tool(member, chat_name);
        }
        if (!chat_tool) continue;
        used.insert(chat_name);
        result.tool_names[chat_name] =
            ToolNameEntry{*member_name, std::string(*name_space), custom};
        result.tools.push_back(std::move(*chat_tool));
      }
    } else {
      return std::unexpected(bad_request(
          fmt::format("Responses built-in tool `{}` is not supported by chat/completions suppliers",
                      *type),
          "unsupported_tool"));
    }
  }
  return result;
}

std::expected<json::value, AdapterError> convert_tool_call_items(const json::value& item,
                                                                 const ToolNameMap& tool_names,
                                                                 bool is_custom_item) {
  const auto missing_call_id = [] {
    return std::unexpected(
        bad_request("Responses function_call is missing call_id", "missing_call_id"));
  };
  const auto* object = item.if_object();
  if (object == nullptr) return missing_call_id();
  const json::value* id = object->if_contains("call_id");
  if (id == nullptr) id = object->if_contains("id");
  if (id == nullptr || !id->is_string() || is_blank(id->get_string())) return missing_call_id();

  std::string arguments = "{}";
  if (const auto* given = object->if_contains("arguments")) {
    if (given->is_string()) arguments = std::string(given->get_string());
  } else if (const auto input = string_member(*object, "input")) {
    arguments = std::string(*input);
  }

  const auto name = string_member(*object, "name");
  if (!name || is_blank(*name)) {
    return std::unexpected(
        bad_request("Responses function_call is missing name", "missing_function_name"));
  }
  std::string chat_name(*name);
  if (const auto name_space = string_member(*object, "namespace")) {
    chat_name = resolve_chat_tool_name(tool_names, *name_space, *name);
  }
  bool custom = is_custom_item;
  if (const auto found = tool_names.find(chat_name); found != tool_names.end()) {
    custom = found->second.is_custom;
  }
  if (custom) {
    json::object wrapped;
    wrapped[*name == "apply_patch" ? "patch" : "input"] = arguments;
    arguments = sorted_json(wrapped);
  }
  return json::value(
      json::object{{"id", id->get_string()},
                   {"type", "function"},
                   {"function", json::object{{"name", chat_name}, {"arguments", arguments}}}});
}

}  // namespace zelm::target_route
