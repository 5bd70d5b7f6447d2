#pragma once

#include <cstddef>
#include <string>

namespace zazava::codex_setup {

// Two lower-case hexadecimal digits per byte (digests in markers and checks).
inline std::string lower_hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace zazava::codex_setup
