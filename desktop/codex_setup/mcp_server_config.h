#pragma once

// The config object of one user MCP server, in the vocabulary of the agent's
// `mcp_servers.<name>` tables: which keys pass, their cleaned forms, and the
// transport checks. Pure functions: no state, no I/O, no logging. Errors are
// one-line texts that the commands hand to the front end unchanged.
//
// A normalised config has its members in ascending byte order of the keys.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

namespace zazava::codex_setup {

inline constexpr std::string_view kBuiltinDevtoolsMcpServerName = "zazava-devtools";

// Whitelists, trims and checks `config`; adds `enabled` with
// `enabled_default` when it is missing. The caller takes the default from
// the config as it arrived: its `enabled` when that is a boolean, else true.
std::expected<boost::json::object, std::string> normalize_mcp_server_config(
    boost::json::object config, bool enabled_default);

// The enabled default of a config as it arrived.
bool mcp_enabled_default(const boost::json::object& config);

// Checks the keys against the transport (command = stdio, url = http).
std::expected<void, std::string> check_mcp_transport_keys(const boost::json::object& config);

// "http" for a usable `url`, else "stdio" for a usable `command`, else none.
std::optional<std::string> infer_mcp_transport_kind(const boost::json::object& config);

// "stdio"; "http", "streamable_http" or "streamable-http" as "http"
// (trimmed, ASCII case ignored); none otherwise.
std::optional<std::string> parse_mcp_transport_kind(std::string_view text);

// "auto", "prompt" or "approve" (trimmed, ASCII case ignored), lower-cased.
std::optional<std::string> normalize_mcp_approval_mode(std::string_view text);

// Not empty, and only ASCII letters, digits, "_" and "-".
bool is_valid_mcp_server_name(std::string_view name);

}  // namespace zazava::codex_setup
