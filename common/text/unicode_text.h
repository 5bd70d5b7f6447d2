#pragma once

// Unicode-aware text helpers over UTF-8 std::string data, backed by ICU.
// "White space" always means the Unicode White_Space property (space, tab,
// line breaks, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000), never std::isspace.

#include <optional>
#include <string>
#include <string_view>

namespace zazava::text {

bool is_white_space(char32_t code_point) noexcept;

// Removes White_Space characters at both ends; inner ones stay. Bytes that are
// not valid UTF-8 count as non-space and are kept.
std::string_view trim_white_space(std::string_view text) noexcept;

// Byte offset of the first White_Space character at or after byte `from`, or
// text.size() when there is none.
std::size_t find_white_space(std::string_view text, std::size_t from = 0) noexcept;

// Removes every White_Space character, wherever it stands.
std::string remove_white_space(std::string_view text);

// Every run of White_Space characters replaced by one blank (" "), the text
// trimmed first.
std::string collapse_white_space(std::string_view text);

// The number of code points (an ill-formed byte counts as one).
std::size_t count_code_points(std::string_view text) noexcept;
// The first `count` code points of the text.
std::string_view first_code_points(std::string_view text, std::size_t count) noexcept;

// `text` trimmed, or none when nothing is left (none stays none).
std::optional<std::string> trim_to_optional(std::optional<std::string_view> text);

// Lower-cases A-Z only; every other byte is unchanged.
std::string to_ascii_lower(std::string_view text);

// Full Unicode lower-casing (language-neutral, with context-sensitive rules
// such as the final sigma). Invalid UTF-8 becomes U+FFFD.
std::string to_unicode_lower(std::string_view text);

bool is_valid_utf8(std::string_view bytes) noexcept;

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (one per
// maximal ill-formed subpart), for showing paths and outside bytes in messages.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace zazava::text
