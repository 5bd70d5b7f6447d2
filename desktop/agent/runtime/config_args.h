#pragma once
// Agent configuration overrides on a launch command line: pairs of "-c" and
// "key=value", where the value is TOML. Strings are always written quoted and
// escaped, so a value can neither change its type (a model named "true") nor
// break the agent's parsing of its own command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zazava::agent {

using ConfigArgs = std::vector<std::string>;

// A TOML basic string: quoted, with quotes, backslashes and control
// characters escaped.
std::string toml_string(std::string_view text);

// A free-form value as the user typed it: kept when it already is a TOML
// value (true, 42, "x", [1, 2]), otherwise written as a TOML string.
std::string toml_value_from_text(std::string_view text);

// Appends "-c" and key=<toml value> (the value already in TOML form).
void push_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value);
// Appends a string override, quoting the value.
void push_config_string(ConfigArgs& args, std::string_view key, std::string_view value);

// Replaces the first "-c" pair whose item begins with `key=`, else appends.
void set_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value);

// Drops every "-c" pair whose item names `key` (its text before the first
// "=", compared exactly); a lone "-c" and pairs of other keys stay.
void remove_config_args(ConfigArgs& args, std::string_view key);

// Leaves exactly one "-c" pair for `key`, at the end: every earlier pair
// whose item names the key (text before its first "=") is dropped.
void replace_config_arg(ConfigArgs& args, std::string_view key, std::string_view toml_value);

// The raw TOML value text of the first "-c" pair for `key`.
std::optional<std::string> config_arg_raw_value(const ConfigArgs& args, std::string_view key);
// The same value decoded: a TOML string gives its content, any other TOML
// value (or text that is no TOML value) its text as written.
std::optional<std::string> config_arg_value(const ConfigArgs& args, std::string_view key);

// Decodes one TOML value text as config_arg_value does.
std::string decode_toml_value_text(std::string_view text);

}  // namespace zazava::agent
