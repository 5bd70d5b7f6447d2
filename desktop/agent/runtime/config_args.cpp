#include "desktop/agent/runtime/config_args.h"

#include <fmt/format.h>

#include <toml++/toml.h>

#include "common/json/writer.h"

namespace zazava::agent {
namespace {

// Parses `text` as the value of one TOML key; nothing when it is no value.
std::optional<toml::node_type> toml_value_type(std::string_view text, std::string* decoded) {
  std::string document = "v = ";
  document.append(text);
  document.push_back('\n');
  try {
    toml::table parsed = toml::parse(document);
    const toml::node* node = parsed.get("v");
    if (node == nullptr) return std::nullopt;
    if (decoded != nullptr && node->is_string()) *decoded = node->as_string()->get();
    return node->type();
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::string toml_string(std::string_view text) {
  // A JSON string is a TOML basic string with the same escapes, except that
  // TOML also wants DEL escaped.
  json::TextWriter writer;
  writer.string(text);
  std::string out = writer.take();
  for (std::size_t pos = out.find('\x7f'); pos != std::string::npos; pos = out.find('\x7f', pos)) {
    out.replace(pos, 1, "\\u007f");
  }
  return out;
}

std::string toml_value_from_text(std::string_view text) {
  if (!text.empty() && toml_value_type(text, nullptr)) return std::string(text);
  return toml_string(text);
}

void push_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value) {
  args.emplace_back("-c");
  args.push_back(fmt::format("{}={}", key, toml_value));
}

void push_config_string(ConfigArgs& args, std::string_view key, std::string_view value) {
  push_config_arg(args, key, toml_string(value));
}

void set_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value) {
  std::string item = fmt::format("{}={}", key, toml_value);
  const std::string prefix = fmt::format("{}=", key);
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-c" && args[i + 1].starts_with(prefix)) {
      args[i + 1] = std::move(item);
      return;
    }
  }
  args.emplace_back("-c");
  args.push_back(std::move(item));
}

void remove_config_args(ConfigArgs& args, std::string_view key) {
  ConfigArgs kept;
  kept.reserve(args.size() + 2);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-c" && i + 1 < args.size()) {
      std::string_view item = args[i + 1];
      const auto eq = item.find('=');
      if (eq != std::string_view::npos && item.substr(0, eq) == key) {
        ++i;
        continue;
      }
    }
    kept.push_back(std::move(args[i]));
  }
  args = std::move(kept);
}

void replace_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value) {
  remove_config_args(args, key);
  push_config_arg(args, key, toml_value);
}

std::optional<std::string> config_arg_raw_value(const ConfigArgs& args, std::string_view key) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-c") continue;
    std::string_view item = args[i + 1];
    const auto eq = item.find('=');
    if (eq == std::string_view::npos || item.substr(0, eq) != key) continue;
    return std::string(item.substr(eq + 1));
  }
  return std::nullopt;
}

std::string decode_toml_value_text(std::string_view text) {
  std::string decoded;
  auto type = toml_value_type(text, &decoded);
  if (type == toml::node_type::string) return decoded;
  return std::string(text);
}

std::optional<std::string> config_arg_value(const ConfigArgs& args, std::string_view key) {
  auto raw = config_arg_raw_value(args, key);
  if (!raw) return std::nullopt;
  return decode_toml_value_text(*raw);
}

}  // namespace zazava::agent
