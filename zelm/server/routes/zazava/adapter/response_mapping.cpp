#include "zelm/server/routes/zazava/adapter/response_mapping.h"

#include "common/json/depth_limit.h"
#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <boost/json/parse.hpp>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

std::uint64_t count_of(const json::object& usage, std::string_view key) {
  const auto* value = usage.if_contains(key);
  if (value == nullptr) return 0;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0)
    return static_cast<std::uint64_t>(value->get_int64());
  return 0;
}

json::object tool_call_item(const json::value& call, const ToolNameMap& tool_names,
                            const std::string& status) {
  std::string call_id = "call_unknown";
  std::string chat_name = "unknown";
  std::string arguments;
  if (const auto* object = call.if_object()) {
    if (const auto id = string_member(*object, "id")) call_id = std::string(*id);
    if (const auto* function = object_member(*object, "function")) {
      if (const auto name = string_member(*function, "name")) chat_name = std::string(*name);
      if (const auto text = string_member(*function, "arguments")) arguments = std::string(*text);
    }
  }
  std::string name = chat_name;
  std::optional<std::string> name_space;
  bool custom = false;
  if (const auto found = tool_names.find(chat_name); found != tool_names.end()) {
    name = found->second.name;
    name_space = found->second.name_space;
    custom = found->second.is_custom;
  }
  json::object item{
      {"id", "fc_" + new_uuid_hex()}, {"status", status}, {"call_id", call_id}, {"name", name}};
  if (custom) {
    item["type"] = "custom_tool_call";
    item["input"] = custom_tool_input_from_arguments(arguments, name == "apply_patch");
  } else {
    item["type"] = "function_call";
    item["arguments"] = arguments;
  }
  if (name_space) item["namespace"] = *name_space;
  return item;
}

json::object message_item(std::optional<std::string> text, const std::string& status) {
  json::array content;
  if (text) content.push_back(json::object{{"type", "output_text"}, {"text", *text}});
  return json::object{{"type", "message"},
                      {"id", "msg_" + new_uuid_hex()},
                      {"status", status},
                      {"role", "assistant"},
                      {"content", std::move(content)}};
}

}  // namespace

std::optional<std::string> chat_content_text(const json::value& content) {
  if (content.is_string()) return std::string(content.get_string());
  const auto* parts = content.if_array();
  if (parts == nullptr) return std::nullopt;
  std::string joined;
  for (const auto& part : *parts) {
    const auto* object = part.if_object();
    if (object == nullptr) continue;
    if (const auto* text = object->if_contains("text")) {
      if (text->is_string()) joined += std::string_view(text->get_string());
    } else if (const auto body = string_member(*object, "body")) {
      joined += *body;
    }
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

std::optional<json::object> map_chat_usage(const json::value* usage) {
  if (usage == nullptr || usage->is_null()) return std::nullopt;
  std::uint64_t input = 0, output = 0, total = 0, cached = 0, reasoning = 0;
  if (const auto* object = usage->if_object()) {
    input = object->contains("prompt_tokens") ? count_of(*object, "prompt_tokens")
                                              : count_of(*object, "input_tokens");
    output = object->contains("completion_tokens") ? count_of(*object, "completion_tokens")
                                                   : count_of(*object, "output_tokens");
    const auto* given_total = object->if_contains("total_tokens");
    if (given_total != nullptr &&
        (given_total->is_uint64() || (given_total->is_int64() && given_total->get_int64() >= 0))) {
      total = count_of(*object, "total_tokens");
    } else {
      total = input + output;
    }
    if (const auto* details = object_member(*object, "prompt_tokens_details");
        details != nullptr && details->contains("cached_tokens")) {
      cached = count_of(*details, "cached_tokens");
    } else {
      cached = count_of(*object, "prompt_cache_hit_tokens");
    }
    if (const auto* details = object_member(*object, "completion_tokens_details");
        details != nullptr && details->contains("reasoning_tokens")) {
      reasoning = count_of(*details, "reasoning_tokens");
    }
  }
  return json::object{{"input_tokens", input},
                      {"input_tokens_details", json::object{{"cached_tokens", cached}}},
                      {"output_tokens", output},
                      {"output_tokens_details", json::object{{"reasoning_tokens", reasoning}}},
                      {"total_tokens", total}};
}

json::object build_reasoning_item(std::string id, std::string text, std::string status) {
  return json::object{{"type", "reasoning"},
                      {"id", std::move(id)},
                      {"status", std::move(status)},
                      {"content", json::array{json::object{{"type", "reasoning_text"},
                                                           {"text", std::move(text)}}}}};
}

std::string custom_tool_input_from_arguments(std::string_view arguments, bool apply_patch) {
  boost::system::error_code ec;
  const auto parsed =
      json::parse(arguments, ec, json::storage_ptr(), ::zazava::json::bounded_parse_options());
  if (!ec && parsed.is_object()) {
    const auto& object = parsed.get_object();
    if (apply_patch) {
      if (const auto patch = string_member(object, "patch")) return std::string(*patch);
    }
    if (const auto input = string_member(object, "input")) return std::string(*input);
  }
  return std::string(arguments);
}

MappedChatResponse chat_completion_to_response(const json::value& completion,
                                               const ZazavaResponsesRequest& request,
                                               const ConvertedChatRequest& converted) {
  const auto* upstream = completion.if_object();
  MappedChatResponse result;
  std::string id = "resp_chatcmpl_unknown";
  std::int64_t created_at = unix_seconds_now();
  std::string model = converted.model;
  if (upstream != nullptr) {
    if (const auto upstream_id = string_member(*upstream, "id"))
      id = "resp_" + std::string(*upstream_id);
    if (const auto* created = upstream->if_contains("created")) {
      if (created->is_int64()) created_at = created->get_int64();
      // A u64 above the signed range does not fit: the current time stays.
    }
    if (const auto upstream_model = string_member(*upstream, "model"))
      model = std::string(*upstream_model);
  }

  std::string status = "completed";
  std::optional<std::string> failure_reason;
  json::array output;
  if (const auto* choices = upstream != nullptr ? array_member(*upstream, "choices") : nullptr) {
    for (const auto& choice_value : *choices) {
      const auto* choice = choice_value.if_object();
      if (choice == nullptr) continue;
      std::string choice_status = "completed";
      if (const auto reason = string_member(*choice, "finish_reason")) {
        if (*reason == "length") {
          choice_status = "incomplete";
          status = "incomplete";
        } else if (*reason == "content_filter" || *reason == "insufficient_system_resource") {
          choice_status = "failed";
          status = "failed";
          if (!failure_reason) failure_reason = std::string(*reason);
        }
      }
      const auto* message = object_member(*choice, "message");
      if (message == nullptr) continue;
      if (const auto* content = message->if_contains("content")) {
        if (auto text = chat_content_text(*content); text && !text->empty()) {
          output.push_back(message_item(std::move(text), choice_status));
        }
      }
      std::optional<std::string> reasoning;
      if (const auto text = string_member(*message, "reasoning_content")) {
        if (const auto trimmed = trim(*text); !trimmed.empty()) reasoning = std::string(trimmed);
      }
      const auto* calls = array_member(*message, "tool_calls");
      if (calls == nullptr || calls->empty()) continue;
      if (reasoning) {
        output.push_back(build_reasoning_item("rs_" + new_uuid_hex(), *reasoning, choice_status));
      }
      for (const auto& call : *calls) {
        auto item = tool_call_item(call, converted.tool_names, choice_status);
        if (reasoning) {
          result.replay_pairs.emplace_back(std::string(item.at("call_id").get_string()),
                                           *reasoning);
        }
        output.push_back(std::move(item));
      }
    }
  }
  if (output.empty()) output.push_back(message_item(std::nullopt, status));

  json::object response{{"id", id},         {"object", "response"}, {"created_at", created_at},
                        {"status", status}, {"model", model},       {"output", std::move(output)}};
  const json::value* usage = upstream != nullptr ? upstream->if_contains("usage") : nullptr;
  if (auto mapped = map_chat_usage(usage)) response["usage"] = std::move(*mapped);
  if (failure_reason) {
    response["error"] = json::object{{"type", "server_error"},
                                     {"code", "provider_error"},
                                     {"message", "backend finish_reason=" + *failure_reason}};
  }
  if (request.previous_response_id)
    response["previous_response_id"] = *request.previous_response_id;
  if (request.metadata) response["metadata"] = *request.metadata;
  result.response = std::move(response);
  return result;
}

}  // namespace zelm::target_route
