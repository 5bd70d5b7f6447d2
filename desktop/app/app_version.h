#pragma once

#include <string_view>

namespace zazava::app {

// The desktop program's version (boot information, crash reports, updates).
inline constexpr std::string_view kAppVersion = "0.1.14";

}  // namespace zazava::app
