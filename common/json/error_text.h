#pragma once

// Wording of the reader's failures. Callers, stored documents and tests match
// these texts, so they are kept in one place.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zazava::json {

// "integer `5`", "floating point `1.5`", "string \"a\"", "sequence", ...
std::string describe_integer(std::int64_t value);
std::string describe_unsigned(std::uint64_t value);
std::string describe_float(double value);
std::string describe_string(std::string_view value);
inline constexpr std::string_view kDescribeNull = "null";
inline constexpr std::string_view kDescribeSequence = "sequence";
inline constexpr std::string_view kDescribeMap = "map";
std::string describe_bool(bool value);

std::string invalid_type(std::string_view unexpected, std::string_view expected);
std::string invalid_value(std::string_view unexpected, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_field(std::string_view name, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// Formats a double the way the writer does: shortest text that reads back to
// the same value, always with a fraction or a signed exponent ("1.0", "1e+21",
// "1.5e-7").
std::string format_double(double value);

}  // namespace zazava::json
