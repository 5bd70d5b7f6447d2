#include "desktop/codex_setup/mcp_server_config.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/text/unicode_text.h"

namespace zazava::codex_setup {

namespace json = boost::json;

namespace {

constexpr std::array<std::string_view, 25> kAllowedKeys = {
    "command",
    "args",
    "env",
    "env_vars",
    "cwd",
    "url",
    "bearer_token",
    "bearer_token_env_var",
    "http_headers",
    "env_http_headers",
    "experimental_environment",
    "startup_timeout_sec",
    "startup_timeout_ms",
    "tool_timeout_sec",
    "enabled",
    "required",
    "supports_parallel_tool_calls",
    "default_tools_approval_mode",
    "enabled_tools",
    "disabled_tools",
    "scopes",
    "oauth",
    "oauth_resource",
    "name",
    "tools",
};

std::optional<std::string> trimmed_string(const json::value& value) {
  if (!value.is_string()) return std::nullopt;
  std::string_view text = text::trim_white_space(value.get_string());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

bool has_usable_string(const json::object& config, std::string_view key) {
  const json::value* value = config.if_contains(key);
  return value && trimmed_string(*value).has_value();
}

// Removes `key` and gives its value, when present.
std::optional<json::value> take(json::object& config, std::string_view key) {
  auto it = config.find(key);
  if (it == config.end()) return std::nullopt;
  json::value value = std::move(it->value());
  config.erase(it);
  return value;
}

void normalize_plain_string(json::object& config, std::string_view key) {
  auto value = take(config, key);
  if (!value) return;
  if (auto text = trimmed_string(*value)) config[key] = *text;
}

void normalize_boolean(json::object& config, std::string_view key) {
  auto value = take(config, key);
  if (value && value->is_bool()) config[key] = value->get_bool();
}

std::expected<void, std::string> normalize_mcp_timeout(json::object& config, std::string_view key) {
  auto value = take(config, key);
  if (!value || !value->is_number()) return {};
  const double number = value->to_number<double>();
  if (!std::isfinite(number) || number <= 0.0) {
    return std::unexpected(fmt::format("{} must be a positive number", key));
  }
  config[key] = number;
  return {};
}

void normalize_mcp_string_list(json::object& config, std::string_view key) {
  auto value = take(config, key);
  if (!value || !value->is_array()) return;
  json::array kept;
  for (const auto& element : value->get_array()) {
    if (auto text = trimmed_string(element)) kept.emplace_back(*text);
  }
  if (!kept.empty()) config[key] = std::move(kept);
}

void normalize_mcp_string_map(json::object& config, std::string_view key) {
  auto value = take(config, key);
  if (!value || !value->is_object()) return;
  json::object kept;
  for (const auto& member : value->get_object()) {
    std::string_view name = text::trim_white_space(member.key());
    auto text = trimmed_string(member.value());
    if (name.empty() || !text) continue;
    kept[name] = *text;
  }
  if (!kept.empty()) config[key] = std::move(kept);
}

std::expected<void, std::string> normalize_env_vars(json::object& config) {
  auto value = take(config, "env_vars");
  if (!value || !value->is_array()) return {};
  json::array kept;
  for (const auto& element : value->get_array()) {
    if (element.is_string()) {
      if (auto name = trimmed_string(element)) kept.emplace_back(*name);
      continue;
    }
    if (!element.is_object()) continue;
    const auto& object = element.get_object();
    const json::value* name_value = object.if_contains("name");
    auto name = name_value ? trimmed_string(*name_value) : std::nullopt;
    if (!name) continue;
    json::object entry;
    entry["name"] = *name;
    if (const json::value* source = object.if_contains("source"); source && source->is_string()) {
      std::string_view text = text::trim_white_space(source->get_string());
      if (!text.empty()) {
        if (text != "local" && text != "remote") {
          return std::unexpected(
              fmt::format("env_vars source for `{}` must be `local` or `remote`", *name));
        }
        entry["source"] = text;
      }
    }
    kept.emplace_back(std::move(entry));
  }
  if (!kept.empty()) config["env_vars"] = std::move(kept);
  return {};
}

void normalize_mcp_oauth_config(json::object& config) {
  auto value = take(config, "oauth");
  if (!value || !value->is_object()) return;
  const auto& object = value->get_object();
  const json::value* client_id = object.if_contains("client_id");
  if (!client_id) client_id = object.if_contains("clientId");
  if (!client_id) return;
  if (auto text = trimmed_string(*client_id)) config["oauth"] = json::object{{"client_id", *text}};
}

void normalize_mcp_tool_approvals(json::object& config) {
  auto value = take(config, "tools");
  if (!value || !value->is_object()) return;
  json::object tools;
  for (const auto& member : value->get_object()) {
    std::string_view tool = text::trim_white_space(member.key());
    if (tool.empty() || !member.value().is_object()) continue;
    const auto& settings = member.value().get_object();
    const json::value* mode = settings.if_contains("approval_mode");
    if (!mode) mode = settings.if_contains("approvalMode");
    json::object kept;
    if (mode && mode->is_string()) {
      if (auto approval = normalize_mcp_approval_mode(mode->get_string())) {
        kept["approval_mode"] = *approval;
      }
    }
    tools[tool] = std::move(kept);
  }
  if (!tools.empty()) config["tools"] = std::move(tools);
}

void normalize_default_approval_mode(json::object& config) {
  auto value = take(config, "default_tools_approval_mode");
  if (!value || !value->is_string()) return;
  if (auto mode = normalize_mcp_approval_mode(value->get_string())) {
    config["default_tools_approval_mode"] = *mode;
  }
}

// The members in ascending byte order of their keys.
json::object sorted_by_key(json::object config) {
  std::vector<json::key_value_pair*> members;
  for (auto& member : config)
    members.push_back(&member);
  std::ranges::sort(members, {},
                    [](const json::key_value_pair* m) { return std::string_view(m->key()); });
  json::object sorted;
  sorted.reserve(config.size());
  for (auto* member : members)
    sorted[member->key()] = std::move(member->value());
  return sorted;
}

}  // namespace

bool mcp_enabled_default(const json::object& config) {
  const json::value* enabled = config.if_contains("enabled");
  return enabled && enabled->is_bool() ? enabled->get_bool() : true;
}

std::expected<json::object, std::string> normalize_mcp_server_config(json::object config,
                                                                     bool enabled_default) {
  std::vector<std::string_view> keys;
  for (const auto& member : config)
    keys.push_back(member.key());
  std::ranges::sort(keys);
  for (std::string_view key : keys) {
    if (std::ranges::find(kAllowedKeys, key) == kAllowedKeys.end()) {
      return std::unexpected(fmt::format("unsupported MCP config field `{}`", key));
    }
  }
  if (config.contains("bearer_token")) {
    return std::unexpected(std::string("bearer_token is not supported; use bearer_token_env_var"));
  }
  for (std::string_view key : {"command", "cwd", "url", "bearer_token_env_var",
                               "experimental_environment", "oauth_resource", "name"}) {
    normalize_plain_string(config, key);
  }
  for (std::string_view key : {"enabled", "required", "supports_parallel_tool_calls"}) {
    normalize_boolean(config, key);
  }
  for (std::string_view key : {"startup_timeout_sec", "startup_timeout_ms", "tool_timeout_sec"}) {
    if (auto checked = normalize_mcp_timeout(config, key); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
  }
  for (std::string_view key : {"args", "enabled_tools", "disabled_tools", "scopes"}) {
    normalize_mcp_string_list(config, key);
  }
  for (std::string_view key : {"env", "http_headers", "env_http_headers"}) {
    normalize_mcp_string_map(config, key);
  }
  if (auto checked = normalize_env_vars(config); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  normalize_mcp_oauth_config(config);
  normalize_mcp_tool_approvals(config);
  normalize_default_approval_mode(config);
  if (!config.contains("enabled")) config["enabled"] = enabled_default;
  if (auto checked = check_mcp_transport_keys(config); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return sorted_by_key(std::move(config));
}

std::expected<void, std::string> check_mcp_transport_keys(const json::object& config) {
  constexpr std::string_view kNeedsCommandOrUrl = "enabled MCP server requires command or url";
  if (config.empty()) return std::unexpected(std::string(kNeedsCommandOrUrl));
  const json::value* enabled_value = config.if_contains("enabled");
  const bool enabled = enabled_value && enabled_value->is_bool() ? enabled_value->get_bool() : true;
  const bool has_command = has_usable_string(config, "command");
  const bool has_url = has_usable_string(config, "url");
  if (has_url) {
    if (has_command) {
      return std::unexpected(std::string("MCP server can use either command or url, not both"));
    }
    for (std::string_view key : {"args", "env", "env_vars", "cwd"}) {
      if (config.contains(key)) {
        return std::unexpected(
            fmt::format("{} is not supported for streamable HTTP MCP servers", key));
      }
    }
    return {};
  }
  if (has_command) {
    for (std::string_view key :
         {"bearer_token_env_var", "http_headers", "env_http_headers", "oauth", "oauth_resource"}) {
      if (config.contains(key)) {
        return std::unexpected(fmt::format("{} is not supported for stdio MCP servers", key));
      }
    }
    return {};
  }
  if (enabled) return std::unexpected(std::string(kNeedsCommandOrUrl));
  return {};
}

std::optional<std::string> infer_mcp_transport_kind(const json::object& config) {
  if (has_usable_string(config, "url")) return "http";
  if (has_usable_string(config, "command")) return "stdio";
  return std::nullopt;
}

std::optional<std::string> parse_mcp_transport_kind(std::string_view text) {
  std::string lowered = text::to_ascii_lower(text::trim_white_space(text));
  if (lowered.empty()) return std::nullopt;
  if (lowered == "stdio") return "stdio";
  if (lowered == "http" || lowered == "streamable_http" || lowered == "streamable-http") {
    return "http";
  }
  return std::nullopt;
}

std::optional<std::string> normalize_mcp_approval_mode(std::string_view text) {
  std::string lowered = text::to_ascii_lower(text::trim_white_space(text));
  if (lowered == "auto" || lowered == "prompt" || lowered == "approve") return lowered;
  return std::nullopt;
}

bool is_valid_mcp_server_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

}  // namespace zazava::codex_setup
