#pragma once

#include <string>
#include <string_view>

namespace zazava {

// The SHA-256 digest of `bytes` in lower-case hexadecimal (64 digits).
std::string sha256_hex(std::string_view bytes);

}  // namespace zazava
