#include "desktop/agent/runtime/thread_config.h"

#include <fmt/format.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <set>

#include <toml++/toml.h>
#include <boost/json/serialize.hpp>

#include "common/text/unicode_text.h"
#include "desktop/agent/runtime/config_args.h"
#include "desktop/agent/runtime/provider_config_overrides.h"
#include "desktop/agent/runtime/session_profile_rules.h"

namespace zazava::agent {
namespace {

constexpr std::string_view kRootHint =
    "You are operating inside Zazava Symphony orchestration mode.\n"
    "This thread is the root (control) conversation of the run. Use the official Codex "
    "collaboration "
    "tools when they materially improve execution.\n"
    "Rules:\n"
    "1. Keep the root conversation on orchestration, synthesis and user-facing status.\n"
    "2. Spawn a child agent for a concrete investigation or implementation unit.\n"
    "3. Reuse the child that already owns a piece of work instead of starting another.\n"
    "4. When a child finishes, summarise its result and decide whether to continue, review, merge "
    "or "
    "close it.\n"
    "5. Do not fan out arbitrarily.\n"
    "Symphony expectations:\n"
    "- One child per delegated work unit.\n"
    "- Explicit ownership and concise scopes for every child.\n"
    "- Continue an existing child rather than spawning a duplicate.\n";
constexpr std::string_view kChildHint =
    "This is a spawned child agent, not the Symphony root conversation. Complete only the assigned "
    "task, "
    "report the result to the parent, and do not orchestrate other agents unless the parent "
    "explicitly "
    "asks you to.\n";
constexpr std::string_view kManagedHeadersKey =
    "model_providers.managed-codex-account-gateway-provider.http_headers";

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto trimmed = text::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A TOML value as JSON; nothing when it is no TOML value.
std::optional<boost::json::value> toml_to_json(std::string_view text) {
  try {
    toml::table parsed = toml::parse("v = " + std::string(text) + "\n");
    std::function<boost::json::value(const toml::node&)> convert =
        [&](const toml::node& node) -> boost::json::value {
      if (auto v = node.as_string()) return boost::json::value(v->get());
      if (auto v = node.as_boolean()) return boost::json::value(v->get());
      if (auto v = node.as_integer()) return boost::json::value(v->get());
      if (auto v = node.as_floating_point()) return boost::json::value(v->get());
      if (auto v = node.as_array()) {
        boost::json::array out;
        for (const auto& item : *v)
          out.push_back(convert(item));
        return out;
      }
      if (auto v = node.as_table()) {
        boost::json::object out;
        for (const auto& [key, item] : *v)
          out[std::string(key.str())] = convert(item);
        return out;
      }
      return boost::json::value(std::string(text));
    };
    const toml::node* node = parsed.get("v");
    if (node == nullptr) return std::nullopt;
    return convert(*node);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

std::string base64url(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0})
      out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    if (i + 1 < bytes.size()) out.push_back(kAlphabet[(v >> 6) & 63]);
  }
  return out;
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  unsigned char digest[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  std::string out;
  for (unsigned int i = 0; i < length; ++i)
    out += fmt::format("{:02x}", digest[i]);
  return out;
}

bool ascii_equal(const std::optional<std::string>& text, std::string_view expected) {
  return text && text::to_ascii_lower(*text) == expected;
}

void write_skills_entry(boost::json::array& skills, std::string_view member, std::string_view value,
                        bool enabled) {
  skills.push_back(boost::json::object{{member, value}, {"enabled", enabled}});
}

}  // namespace

boost::json::value typed_config_value(std::string_view text) {
  const std::string lower = text::to_ascii_lower(text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size()) return value;
  }
  return boost::json::value(std::string(text));
}

bool is_runtime_managed_config_key(std::string_view key) {
  return key == "model" || key == "service_tier" || key == "model_provider" ||
         key == "model_context_window" || key == "model_reasoning_effort" ||
         key == "model_auto_compact_token_limit";
}

std::optional<std::string> provider_config_value(const SessionRuntime& runtime,
                                                 std::string_view provider_id,
                                                 std::string_view field) {
  const auto id = text::trim_white_space(provider_id);
  if (id.empty()) return std::nullopt;
  auto value = config_arg_value(runtime.profile.config_args,
                                fmt::format("model_providers.{}.{}", id, field));
  return non_blank(value);
}

std::optional<std::string> provider_bearer_token(const SessionRuntime& runtime,
                                                 std::string_view provider_id) {
  if (auto key = provider_config_value(runtime, provider_id, "env_key")) {
    auto found = runtime.launch_env.find(*key);
    if (found != runtime.launch_env.end() && !found->second.empty()) return found->second;
  }
  return provider_config_value(runtime, provider_id, "experimental_bearer_token");
}

std::vector<std::string> runtime_model_provider_ids(const SessionRuntime& runtime) {
  std::vector<std::string> ids;
  for (const auto& candidate :
       {runtime.profile.runtime_model_provider, runtime.profile.linked_model_provider}) {
    auto id = non_blank(candidate);
    if (id && std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
  }
  return ids;
}

bool is_loopback_http_url(std::string_view url) {
  url = text::trim_white_space(url);
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos ||
      text::to_ascii_lower(url.substr(0, scheme_end)) != "http")
    return false;
  std::string_view authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::string_view host;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
  } else {
    if (std::count(authority.begin(), authority.end(), ':') > 1) return false;
    host = authority.substr(0, authority.find(':'));
  }
  return host == "::1" || text::to_ascii_lower(host) == "localhost" || host == "127.0.0.1";
}

bool is_managed_gateway_loopback_runtime(const SessionRuntime& runtime) {
  const std::string_view provider = kManagedGatewayProviderId;
  if (runtime.provider_id != provider || runtime.profile.runtime_model_provider != provider ||
      runtime.supplier_id != kManagedGatewaySupplierId ||
      config_arg_value(runtime.profile.config_args, "model_provider") != provider) {
    return false;
  }
  auto base_url = provider_config_value(runtime, provider, "base_url");
  return ascii_equal(provider_config_value(runtime, provider, "name"), "dadeze") &&
         ascii_equal(provider_config_value(runtime, provider, "wire_api"), "responses") &&
         base_url && is_loopback_http_url(*base_url) &&
         provider_bearer_token(runtime, provider).has_value();
}

void enable_permission_request_features(boost::json::object& config) {
  config["features.request_permissions_tool"] = true;
  config["features.exec_permission_approvals"] = true;
}

void disable_skill_by_name(boost::json::array& skills, std::string_view name) {
  boost::json::array kept;
  for (auto& entry : skills) {
    const auto* object = entry.if_object();
    const auto* entry_name = object ? object->if_contains("name") : nullptr;
    if (entry_name && entry_name->is_string() && entry_name->get_string() == name) continue;
    kept.push_back(std::move(entry));
  }
  write_skills_entry(kept, "name", name, false);
  skills = std::move(kept);
}

std::optional<boost::json::object> build_thread_config(const ThreadConfigInputs& inputs) {
  const SessionRuntime& runtime = inputs.runtime;
  const bool model_settings = inputs.apply_runtime_model_settings;
  boost::json::object config;

  // 1. The runtime's "-c" overrides (provider choice and provider block).
  const auto& args = runtime.profile.config_args;
  for (std::size_t i = 0; i < args.size();) {
    if (args[i] != "-c" || i + 1 >= args.size()) {
      ++i;
      continue;
    }
    std::string_view item = text::trim_white_space(args[i + 1]);
    i += 2;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    auto key = text::trim_white_space(item.substr(0, eq));
    auto value = text::trim_white_space(item.substr(eq + 1));
    if (key.empty() || value.empty()) continue;
    if (!model_settings && is_runtime_managed_config_key(key)) continue;
    // Quoted strings, arrays and tables are TOML (how this program writes
    // overrides); bare values keep the plain typing rule.
    std::optional<boost::json::value> typed;
    if (value.front() == '"' || value.front() == '\'' || value.front() == '[' ||
        value.front() == '{') {
      typed = toml_to_json(value);
    }
    config[key] = typed ? std::move(*typed) : typed_config_value(value);
  }

  // 2. The managed gateway's signed request context.
  const auto workspace_id = non_blank(inputs.workspace_id);
  if (workspace_id && is_managed_gateway_loopback_runtime(runtime)) {
    if (auto token = provider_bearer_token(runtime, kManagedGatewayProviderId)) {
      const std::string context_json =
          boost::json::serialize(boost::json::object{{"v", 1}, {"workspace_id", *workspace_id}});
      const std::string context = base64url(context_json);
      boost::json::object headers;
      if (auto* existing = config.if_contains(kManagedHeadersKey);
          existing && existing->is_object()) {
        headers = existing->get_object();
      }
      headers["X-Zazava-Risk-Context"] = context;
      headers["X-Zazava-Risk-Signature"] = hmac_sha256_hex(*token, context);
      config[kManagedHeadersKey] = std::move(headers);
    }
  }

  // 3-6. Features and the multi-agent decision.
  config["features.goals"] = true;
  enable_permission_request_features(config);
  auto model_test = [&] {
    auto model = non_blank(runtime.model);
    return !model || text::to_ascii_lower(*model).find("codex") != std::string::npos;
  };
  bool multi_agent = false;
  if (runtime.zelm_routed) {
    multi_agent = false;
  } else if (is_managed_gateway_loopback_runtime(runtime)) {
    multi_agent = model_test();
  } else if (non_blank(runtime.supplier_id)) {
    multi_agent = false;
  } else {
    const auto ids = runtime_model_provider_ids(runtime);
    bool refused = false;
    for (const auto& id : ids) {
      if (provider_config_value(runtime, id, "base_url") || provider_bearer_token(runtime, id))
        refused = true;
    }
    if (!refused) {
      for (const auto& id : ids) {
        if (auto wire = provider_config_value(runtime, id, "wire_api")) {
          refused = text::to_ascii_lower(*wire) != "responses";
          break;
        }
      }
    }
    if (!refused && !ids.empty() && std::none_of(ids.begin(), ids.end(), [](const auto& id) {
          return text::to_ascii_lower(id) == "dadeze";
        })) {
      refused = true;
    }
    multi_agent = !refused && model_test();
  }
  config["features.multi_agent"] = multi_agent;
  config["features.multi_agent_v2"] = multi_agent;
  config["features.collaboration_modes"] = true;
  if (multi_agent) {
    config["features.multi_agent_v2.root_agent_usage_hint_text"] = kRootHint;
    config["features.multi_agent_v2.subagent_usage_hint_text"] = kChildHint;
  }

  // 7-8. Model settings.
  if (model_settings) {
    if (auto effort = non_blank(runtime.model_reasoning_effort))
      config["model_reasoning_effort"] = *effort;
    if (runtime.model_context_window) {
      config["model_context_window"] = static_cast<std::int64_t>(*runtime.model_context_window);
    }
    std::optional<std::int64_t> window;
    const std::optional<std::int64_t> configured =
        runtime.model_context_window && *runtime.model_context_window > 0
            ? std::optional<std::int64_t>(static_cast<std::int64_t>(*runtime.model_context_window))
            : std::nullopt;
    if (auto model = non_blank(runtime.model)) {
      auto known = known_model_context_window(*model);
      window = configured ? (known && *known < *configured ? known : configured) : known;
    } else {
      window = configured;
    }
    if (window) {
      std::int64_t product = 0;
      if (__builtin_mul_overflow(*window, std::int64_t{70}, &product)) product = INT64_MAX;
      config["model_auto_compact_token_limit"] = std::max<std::int64_t>(1, product / 100);
    }
  }
  if (auto method = non_blank(runtime.preferred_auth_method))
    config["preferred_auth_method"] = *method;
  if (runtime.disable_response_storage) config["disable_response_storage"] = true;

  // 9. MCP servers.
  if (inputs.mcp_servers != nullptr) {
    for (const auto& server : *inputs.mcp_servers) {
      if (server.name == "zazava-devtools") continue;
      if (inputs.check_mcp_transport_keys && inputs.check_mcp_transport_keys(server.config))
        continue;
      const auto* enabled = server.config.if_contains("enabled");
      const bool is_enabled = enabled == nullptr || !enabled->is_bool() || enabled->get_bool();
      auto has_text = [&](std::string_view key) {
        const auto* v = server.config.if_contains(key);
        return v && v->is_string() && !text::trim_white_space(v->get_string()).empty();
      };
      if (server.config.empty() || has_text("command") || has_text("url") || is_enabled) {
        config["mcp_servers." + server.name] = server.config;
      }
    }
  }

  // 10. The workspace's skill switches.
  if (inputs.skill_settings != nullptr && workspace_id) {
    for (const auto& settings : *inputs.skill_settings) {
      if (settings.workspace_id != *workspace_id) continue;
      boost::json::array skills;
      for (const auto& entry : settings.entries) {
        auto path = non_blank(entry.path);
        auto name = non_blank(entry.name);
        if (path.has_value() == name.has_value()) continue;
        if (path)
          write_skills_entry(skills, "path", *path, entry.enabled);
        else
          write_skills_entry(skills, "name", *name, entry.enabled);
      }
      if (!skills.empty()) config["skills.config"] = std::move(skills);
      break;
    }
  }

  // 11-12. The agent's own browser skills off (the program brings its own).
  if (!config.contains("skills.config")) config["skills.config"] = boost::json::array();
  if (auto* skills = config["skills.config"].if_array()) {
    disable_skill_by_name(*skills, "browser:control-in-app-browser");
    disable_skill_by_name(*skills, "browser:browser");
    if (auto home = resolve_codex_home()) {
      std::set<std::filesystem::path> files;
      std::error_code ec;
      const auto plugin = *home / "plugins" / "cache" / "dadeze-bundled" / "browser";
      for (const auto& version : std::filesystem::directory_iterator(plugin, ec)) {
        std::error_code inner;
        for (const auto& skill :
             std::filesystem::directory_iterator(version.path() / "skills", inner)) {
          const auto file = skill.path() / "SKILL.md";
          std::error_code abs_ec;
          if (std::filesystem::is_regular_file(file, abs_ec)) {
            auto absolute = std::filesystem::absolute(file, abs_ec);
            files.insert(abs_ec ? file : absolute);
          }
        }
      }
      for (const auto& file : files) {
        boost::json::array kept;
        for (auto& entry : *skills) {
          const auto* object = entry.if_object();
          const auto* path = object ? object->if_contains("path") : nullptr;
          if (path && path->is_string() && path->get_string() == file.string()) continue;
          kept.push_back(std::move(entry));
        }
        write_skills_entry(kept, "path", file.string(), false);
        *skills = std::move(kept);
      }
    }
    if (is_managed_gateway_route(
            runtime.provider_id ? std::optional<std::string_view>(*runtime.provider_id)
                                : std::nullopt,
            runtime.supplier_id ? std::optional<std::string_view>(*runtime.supplier_id)
                                : std::nullopt)) {
      disable_skill_by_name(*skills, "imagegen");
    }
  }

  // 13. The DevTools MCP server.
  if (inputs.add_devtools_mcp_server) inputs.add_devtools_mcp_server(config);

  // 14. The provider's extra arguments, last.
  for (const auto& extra : runtime.extra_args) {
    auto key = text::trim_white_space(extra.key);
    auto value = text::trim_white_space(extra.value);
    if (key.empty() || value.empty()) continue;
    if (!model_settings && is_runtime_managed_config_key(key)) continue;
    config[key] = std::string(value);
  }
  if (config.empty()) return std::nullopt;
  return config;
}

}  // namespace zazava::agent
