#pragma once

// Start-up progress: named phases, each logged with the windows that exist
// at that moment ("[zazava startup] windows phase=after-state count=0 labels=").

#include <string>
#include <string_view>
#include <vector>

namespace zazava::app {

inline constexpr std::string_view kPhaseAfterState = "after-state";
inline constexpr std::string_view kPhaseAfterMobileCore = "after-mobile-core";
inline constexpr std::string_view kPhaseAfterBrowserMcp = "after-browser-mcp";
inline constexpr std::string_view kPhaseAfterMainWindow = "after-main-window";
inline constexpr std::string_view kPhaseAfterBrowserHost = "after-browser-host";
inline constexpr std::string_view kPhaseAfterDynamicIsland = "after-dynamic-island";
inline constexpr std::string_view kPhaseSetupComplete = "setup-complete";

// The phase line for `labels` (sorted byte-wise here).
std::string startup_phase_line(std::string_view phase, std::vector<std::string> labels);

void log_startup_phase(std::string_view phase, std::vector<std::string> labels);

}  // namespace zazava::app
