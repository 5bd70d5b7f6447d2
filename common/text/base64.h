#pragma once

// Base64 with the standard alphabet of RFC 4648 and "=" padding.

#include <expected>
#include <string>
#include <string_view>

namespace zazava::text {

std::string base64_encode(std::string_view bytes);

// Strict decoding: only the alphabet, no white space, padding to a multiple
// of four characters and zero left-over bits. The error names the offset of
// the first character that breaks a rule ("Invalid byte 10, offset 4.",
// "Invalid padding", "Invalid last symbol 66, offset 3.", "Invalid input
// length").
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace zazava::text
