#pragma once

#include <string>

namespace zazava {

// A fresh random version-4 UUID (122 random bits from the kernel's
// cryptographic source) in its 36-character hyphenated lower-case form.
// Used for per-launch and per-target bearer tokens.
std::string random_uuid_v4();

}  // namespace zazava
