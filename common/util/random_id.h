#pragma once

#include <array>
#include <string>

namespace zazava {

// A fresh random version-4 UUID (122 random bits from the kernel's
// cryptographic source) in its 36-character hyphenated lower-case form.
// Used for per-launch and per-target bearer tokens.
std::string random_uuid_v4();

// 16 bytes in the 36-character hyphenated lower-case form of a UUID.
std::string format_uuid(const std::array<unsigned char, 16>& bytes);

}  // namespace zazava
