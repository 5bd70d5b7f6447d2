#include "zelm/server/routes/zazava/adapter/request_conversion.h"

#include "common/json/depth_limit.h"
#include "common/log/log.h"
#include "zelm/server/routes/zazava/adapter/chat_body.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"
#include "zelm/server/routes/zazava/adapter/multimodal_policy.h"

#include <fmt/format.h>
#include <boost/json/parse.hpp>

#include <vector>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

// The working state of one conversion.
struct Conversion {
  const ZazavaTarget& target;
  const std::string& model;
  const ToolNameMap& tool_names;
  json::array messages;
  json::array pending_tool_calls;
  std::optional<std::string> pending_reasoning;

  void flush_pending_tool_calls() {
    if (pending_tool_calls.empty()) return;
    json::object* last = messages.empty() ? nullptr : messages.back().if_object();
    if (last != nullptr &&
        string_member(*last, "role") == std::optional<std::string_view>("assistant") &&
        !last->contains("tool_calls") && !last->contains("tool_call_id")) {
      if (!last->contains("reasoning_content") && pending_reasoning) {
        (*last)["reasoning_content"] = *pending_reasoning;
        pending_reasoning.reset();
      }
      (*last)["tool_calls"] = std::move(pending_tool_calls);
    } else {
      json::object message{{"role", "assistant"}, {"content", ""}};
      message["tool_calls"] = std::move(pending_tool_calls);
      if (pending_reasoning) {
        message["reasoning_content"] = *pending_reasoning;
        pending_reasoning.reset();
      }
      messages.push_back(std::move(message));
    }
    pending_tool_calls = json::array();
  }
};

// Texts of parts joined with "\n": `first` of each object part, else
// `second`, strings only.
std::string joined_part_texts(const json::array& parts, std::string_view first,
                              std::string_view second) {
  std::string out;
  bool any = false;
  for (const auto& part : parts) {
    const auto* object = part.if_object();
    if (object == nullptr) continue;
    const json::value* text = object->if_contains(first);
    if (text == nullptr) text = object->if_contains(second);
    if (text == nullptr || !text->is_string()) continue;
    if (any) out.push_back('\n');
    out += std::string_view(text->get_string());
    any = true;
  }
  return out;
}

std::string tool_text(const json::value& content) {
  if (content.is_string()) return std::string(content.get_string());
  if (const auto* parts = content.if_array()) return joined_part_texts(*parts, "body", "text");
  return sorted_json(content);
}

std::string tool_output_text(const json::object& item) {
  const auto* output = item.if_contains("output");
  if (output == nullptr) return {};
  if (output->is_string()) {
    const std::string_view text = output->get_string();
    boost::system::error_code ec;
    const auto parsed =
        json::parse(text, ec, json::storage_ptr(), ::zazava::json::bounded_parse_options());
    if (!ec) {
      if (const auto inner = string_member(parsed, "output")) return std::string(*inner);
    }
    return std::string(text);
  }
  if (const auto* parts = output->if_array()) {
    auto joined = joined_part_texts(*parts, "body", "text");
    if (joined.empty()) return sorted_json(*output);
    return joined;
  }
  return sorted_json(*output);
}

std::expected<void, AdapterError> convert_chat_message(Conversion& conversion,
                                                       const json::value& element) {
  const auto* object = element.if_object();
  if (object == nullptr) {
    return std::unexpected(bad_request("Chat message entry must be an object", "invalid_message"));
  }
  const auto role = map_responses_role(string_member(*object, "role").value_or("user"));
  if (role == "tool" && !object->contains("tool_call_id")) {
    return std::unexpected(
        bad_request("Chat tool message is missing tool_call_id", "missing_tool_call_id"));
  }
  json::object message{{"role", role}};
  if (const auto* content = object->if_contains("content")) {
    auto converted = apply_multimodal_policy(*content, conversion.target, conversion.model);
    if (!converted) return std::unexpected(std::move(converted.error()));
    message["content"] = std::move(*converted);
  }
  if (const auto text = string_member(*object, "reasoning_content"))
    message["reasoning_content"] = *text;
  if (const auto text = string_member(*object, "tool_call_id")) message["tool_call_id"] = *text;
  if (const auto* calls = array_member(*object, "tool_calls")) {
    json::array copies;
    for (const auto& call : *calls) {
      json::value copy = call;
      if (auto* call_object = copy.if_object()) {
        const auto* function = object_member(*call_object, "function");
        std::optional<std::string_view> name_space = string_member(*call_object, "namespace");
        if (!name_space && function != nullptr) name_space = string_member(*function, "namespace");
        std::optional<std::string_view> name;
        if (function != nullptr && function->contains("name")) {
          name = string_member(*function, "name");
        } else {
          name = string_member(*call_object, "name");
        }
        if (name_space && name && !is_blank(*name_space) && !is_blank(*name)) {
          const auto chat_name = resolve_chat_tool_name(conversion.tool_names, *name_space, *name);
          if (auto* function_copy = call_object->contains("function")
                                        ? (*call_object)["function"].if_object()
                                        : nullptr) {
            (*function_copy)["name"] = chat_name;
            function_copy->erase("namespace");
          } else {
            const auto arguments = string_member(*call_object, "arguments");
            (*call_object)["function"] =
                json::object{{"name", chat_name}, {"arguments", arguments ? *arguments : "{}"}};
          }
          call_object->erase("namespace");
          call_object->erase("name");
        }
      }
      copies.push_back(std::move(copy));
    }
    message["tool_calls"] = std::move(copies);
  }
  conversion.messages.push_back(std::move(message));
  return {};
}

std::expected<void, AdapterError> convert_message_item(Conversion& conversion,
                                                       const json::object& item) {
  const auto role = map_responses_role(string_member(item, "role").value_or("user"));
  const json::value null_content;
  const json::value* content = item.if_contains("content");
  if (content == nullptr) content = &null_content;
  if (role == "tool") {
    const json::value* id = item.if_contains("tool_call_id");
    if (id == nullptr) id = item.if_contains("call_id");
    if (id == nullptr || !id->is_string()) {
      return std::unexpected(bad_request("Responses tool message is missing tool_call_id/call_id",
                                         "missing_tool_call_id"));
    }
    conversion.messages.push_back(json::object{
        {"role", "tool"}, {"content", tool_text(*content)}, {"tool_call_id", id->get_string()}});
    return {};
  }
  auto converted = apply_multimodal_policy(*content, conversion.target, conversion.model);
  if (!converted) return std::unexpected(std::move(converted.error()));
  auto message = role_message(role, std::move(*converted));
  if (role == "assistant" && conversion.pending_reasoning) {
    message["reasoning_content"] = *conversion.pending_reasoning;
    conversion.pending_reasoning.reset();
  }
  conversion.messages.push_back(std::move(message));
  return {};
}

void take_reasoning_item(Conversion& conversion, const json::object& item) {
  std::optional<std::string> candidate;
  if (const auto text = string_member(item, "text")) {
    candidate = std::string(trim(*text));
  } else if (const auto* parts = array_member(item, "content")) {
    candidate = std::string(trim(joined_part_texts(*parts, "text", "body")));
  }
  if (candidate && !candidate->empty()) {
    conversion.pending_reasoning = std::move(candidate);
  } else {
    conversion.pending_reasoning.reset();
  }
}

std::expected<void, AdapterError> convert_input_items(Conversion& conversion,
                                                      const json::array& items) {
  for (const auto& item : items) {
    const auto* object = item.if_object();
    const auto type = object != nullptr ? string_member(*object, "type") : std::nullopt;
    const std::string_view kind = type.value_or("");
    if (kind == "message") {
      conversion.flush_pending_tool_calls();
      if (auto done = convert_message_item(conversion, *object); !done) return done;
    } else if (kind == "reasoning") {
      take_reasoning_item(conversion, *object);
    } else if (kind == "function_call" || kind == "custom_tool_call") {
      auto call = convert_tool_call_items(item, conversion.tool_names, kind == "custom_tool_call");
      if (!call) return std::unexpected(std::move(call.error()));
      conversion.pending_tool_calls.push_back(std::move(*call));
    } else if (kind == "function_call_output" || kind == "custom_tool_call_output") {
      conversion.flush_pending_tool_calls();
      const auto call_id = string_member(*object, "call_id");
      if (!call_id || is_blank(*call_id)) {
        return std::unexpected(
            bad_request("Responses function_call_output is missing call_id", "missing_call_id"));
      }
      conversion.messages.push_back(json::object{
          {"role", "tool"}, {"content", tool_output_text(*object)}, {"tool_call_id", *call_id}});
    } else if (kind == "item_reference") {
      return std::unexpected(bad_request(
          "item_reference is not supported by stateless Zelm chat targets; send expanded history "
          "instead",
          "unsupported_item_reference"));
    } else {
      return std::unexpected(bad_request(
          fmt::format("unsupported Responses input item type `{}` for Zelm chat target", kind),
          "unsupported_response_item"));
    }
  }
  conversion.flush_pending_tool_calls();
  return {};
}

}  // namespace

std::string map_responses_role(std::string_view role) {
  if (role == "user" || role == "tool" || role == "assistant") return std::string(role);
  if (role == "system" || role == "developer" || role == "latest_reminder") return "system";
  ::zazava::log::logger("varrow::server::routes::zazava::adapter")
      ->warn("Zazava mapped unsupported Responses role `{}` to user", role);
  return "user";
}

json::object role_message(std::string_view role, std::optional<json::value> content) {
  json::object message{{"role", role}};
  if (content) message["content"] = std::move(*content);
  return message;
}

std::expected<ConvertedChatRequest, AdapterError> responses_request_to_chat_request(
    const ZazavaResponsesRequest& request, const ZazavaTarget& target,
    const ReasoningReplayMap& replay) {
  auto tools = convert_request_tools(request.tools);
  if (!tools) return std::unexpected(std::move(tools.error()));

  std::string model(trim(request.model));
  if (model.empty() && target.model) model = std::string(trim(*target.model));

  Conversion conversion{target, model, tools->tool_names, {}, {}, {}};
  if (request.instructions && !is_blank(*request.instructions)) {
    conversion.messages.push_back(
        role_message("system", json::value(json::string(trim(*request.instructions)))));
  }
  if (request.messages) {
    for (const auto& element : *request.messages) {
      if (auto done = convert_chat_message(conversion, element); !done) {
        return std::unexpected(std::move(done.error()));
      }
    }
  }
  if (request.input) {
    const auto& input = *request.input;
    if (input.is_string()) {
      conversion.messages.push_back(role_message("user", input));
    } else if (const auto* items = input.if_array()) {
      if (auto done = convert_input_items(conversion, *items); !done) {
        return std::unexpected(std::move(done.error()));
      }
    } else {
      return std::unexpected(
          bad_request("Responses input must be a string or array", "invalid_input"));
    }
  }
  if (conversion.messages.empty()) {
    return std::unexpected(bad_request(
        "input must contain at least one message after Responses conversion", "missing_input"));
  }

  const auto profile = supplier_profile(target.provider_type);
  apply_reasoning_replay(conversion.messages, replay,
                         ReplayContext{target.target_id, target.provider_type, profile.deepseek});

  ConvertedChatRequest result;
  result.model = model;
  result.body = assemble_chat_body(std::move(conversion.messages), model, std::move(tools->tools),
                                   tools->tool_names, request, profile);
  result.tool_names = std::move(tools->tool_names);
  return result;
}

}  // namespace zelm::target_route
