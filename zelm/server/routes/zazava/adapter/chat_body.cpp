#include "zelm/server/routes/zazava/adapter/chat_body.h"

#include "zelm/server/routes/zazava/adapter/json_util.h"

#include <cmath>

namespace zelm::target_route {

namespace json = boost::json;

namespace {

std::string normalized_provider(std::string_view provider_type) {
  std::string text(trim(provider_type));
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

void insert_if_present(json::object& body, std::string_view key,
                       const std::optional<json::value>& value) {
  if (value && !value->is_null()) body[key] = *value;
}

json::value function_choice(std::string name) {
  return json::object{{"type", "function"}, {"function", json::object{{"name", std::move(name)}}}};
}

json::value function_tool_choice(const json::object& choice, const ToolNameMap& tool_names,
                                 std::string_view name) {
  if (const auto name_space = string_member(choice, "namespace")) {
    return function_choice(resolve_chat_tool_name(tool_names, *name_space, name));
  }
  return function_choice(std::string(name));
}

}  // namespace

bool is_deepseek_provider(std::string_view provider_type) {
  return normalized_provider(provider_type).find("deepseek") != std::string::npos;
}

bool is_mimo_provider(std::string_view provider_type) {
  const auto text = normalized_provider(provider_type);
  if (text.empty()) return false;
  return text == "mimo" || text == "xiaomi_mimo" || text.find("xiaomi_mimo") != std::string::npos ||
         text.find("xiaomimimo") != std::string::npos;
}

SupplierProfile supplier_profile(std::string_view provider_type) {
  return SupplierProfile{is_deepseek_provider(provider_type), is_mimo_provider(provider_type)};
}

std::optional<std::string> effective_reasoning_effort(const ZazavaResponsesRequest& request,
                                                      const SupplierProfile& profile) {
  std::optional<std::string> source = request.reasoning_effort;
  if (!source && request.reasoning) {
    if (const auto effort = string_member(*request.reasoning, "effort"))
      source = std::string(*effort);
  }
  if (profile.deepseek) {
    if (source && (*source == "max" || *source == "xhigh")) return "max";
    return "high";
  }
  if (!source) return std::nullopt;
  if (*source == "max" || *source == "xhigh") return "high";
  if (*source == "minimal") return "low";
  return source;
}

std::optional<json::value> convert_tool_choice(const ZazavaResponsesRequest& request,
                                               const ToolNameMap& tool_names) {
  if (!request.tool_choice) return std::nullopt;
  const auto& choice = *request.tool_choice;
  if (choice.is_string()) return choice;
  const auto* object = choice.if_object();
  if (object == nullptr) return std::nullopt;
  const auto type = string_member(*object, "type");
  if (!type) return choice;
  if (*type == "allowed_tools") {
    const auto mode = string_member(*object, "mode");
    return json::value(json::string(mode ? *mode : "auto"));
  }
  if (*type == "custom") {
    const auto name = string_member(*object, "name");
    if (!name) return std::nullopt;
    return function_tool_choice(*object, tool_names, *name);
  }
  if (*type == "function") {
    if (const auto* function_value = object->if_contains("function")) {
      const auto name = string_member(*function_value, "name");
      if (!name) return std::nullopt;
      auto name_space = string_member(*function_value, "namespace");
      if (!name_space) name_space = string_member(*object, "namespace");
      if (name_space)
        return function_choice(resolve_chat_tool_name(tool_names, *name_space, *name));
      return function_choice(std::string(*name));
    }
    const auto name = string_member(*object, "name");
    if (!name) return std::nullopt;
    return function_tool_choice(*object, tool_names, *name);
  }
  return choice;
}

json::object assemble_chat_body(json::array messages, const std::string& model, json::array tools,
                                const ToolNameMap& tool_names,
                                const ZazavaResponsesRequest& request,
                                const SupplierProfile& profile) {
  json::object body;
  body["model"] = model;
  body["messages"] = std::move(messages);
  body["stream"] = request.streaming();
  if (!tools.empty()) body["tools"] = std::move(tools);
  insert_if_present(body, "tool_choice", convert_tool_choice(request, tool_names));
  if (request.parallel_tool_calls && !profile.deepseek && !profile.mimo) {
    body["parallel_tool_calls"] = *request.parallel_tool_calls;
  }
  const auto first_of = [](std::initializer_list<std::optional<std::uint32_t>> values) {
    for (const auto& value : values) {
      if (value) return value;
    }
    return std::optional<std::uint32_t>();
  };
  if (profile.deepseek) {
    if (const auto limit = first_of(
            {request.max_output_tokens, request.max_completion_tokens, request.max_tokens})) {
      body["max_tokens"] = *limit;
    }
  } else if (profile.mimo) {
    if (const auto limit = first_of(
            {request.max_completion_tokens, request.max_output_tokens, request.max_tokens})) {
      body["max_completion_tokens"] = *limit;
    }
  } else {
    if (const auto limit = first_of({request.max_tokens, request.max_output_tokens})) {
      body["max_tokens"] = *limit;
    }
    if (request.max_completion_tokens)
      body["max_completion_tokens"] = *request.max_completion_tokens;
  }
  if (!profile.deepseek) {
    const auto sampling = [&](std::string_view key, const std::optional<float>& value) {
      if (value && std::isfinite(*value)) body[key] = static_cast<double>(*value);
    };
    sampling("temperature", request.temperature);
    sampling("top_p", request.top_p);
    sampling("frequency_penalty", request.frequency_penalty);
    sampling("presence_penalty", request.presence_penalty);
  }
  insert_if_present(body, "stop", request.stop);
  if (!profile.mimo) {
    if (auto effort = effective_reasoning_effort(request, profile)) {
      body["reasoning_effort"] = std::move(*effort);
    }
  }
  if (profile.deepseek) body["thinking"] = json::object{{"type", "enabled"}};
  if (request.response_format && !request.response_format->is_null()) {
    body["response_format"] = *request.response_format;
  } else if (request.text && request.text->is_object()) {
    if (const auto* format = request.text->get_object().if_contains("format")) {
      if (!format->is_null()) body["response_format"] = *format;
    }
  }
  if (request.user) body["user"] = *request.user;
  if (request.seed) body["seed"] = *request.seed;
  insert_if_present(body, "logit_bias", request.logit_bias);
  insert_if_present(body, "metadata", request.metadata);
  if (request.service_tier) body["service_tier"] = *request.service_tier;
  if (request.streaming()) {
    json::object options;
    if (request.stream_options && request.stream_options->is_object()) {
      options = request.stream_options->get_object();
    }
    options["include_usage"] = true;
    body["stream_options"] = std::move(options);
  } else {
    insert_if_present(body, "stream_options", request.stream_options);
  }
  return body;
}

}  // namespace zelm::target_route
