#pragma once

// A custom (freeform) tool's input travels upstream as a JSON string member
// of function arguments. While the arguments stream in, usually as an
// unfinished JSON document, these helpers find that member and decode what
// has arrived of it, so the input can be streamed to the agent as it grows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zelm::target_route {

// Position just after the opening quote of the string value of the first
// string in `text` that equals a key, is followed by ':' and then by '"'.
std::optional<std::size_t> find_partial_json_string_value(std::string_view text,
                                                          std::span<const std::string_view> keys);

// Decodes the escape after a backslash at `position`; none when it is
// incomplete or invalid.
std::optional<std::pair<std::string, std::size_t>> decode_json_escape(std::string_view text,
                                                                      std::size_t position);
std::optional<std::pair<std::uint16_t, std::size_t>> parse_hex4(std::string_view text,
                                                                std::size_t position);
std::string encode_code_point(std::uint32_t code_point);

// The decoded string body from `position` up to its closing quote, the end
// of the text, or an escape that yields nothing. `closed` tells whether the
// closing quote was reached.
struct DecodedString {
  std::string text;
  std::size_t end = 0;  // position after the closing quote when closed
  bool closed = false;
  bool stopped_at_escape = false;
};
DecodedString decode_partial_json_string(std::string_view text, std::size_t position);

// The decoded input received so far under the keys of this tool ("patch",
// "input" for apply_patch; "input" otherwise), or none.
std::optional<std::string> partial_custom_tool_input(std::string_view arguments, bool apply_patch);

}  // namespace zelm::target_route
