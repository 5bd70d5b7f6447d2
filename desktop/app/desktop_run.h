#pragma once

// The desktop program's main line when no helper role claimed the process:
// process-wide services (runtime job, logging, crash-report notice, the
// terminate hook), the single-instance guard and the shell layers in their
// fixed order, then the setup hook on the event loop, and the loop itself
// until an exit request (last window closed, SIGTERM, SIGINT) has run the
// exit steps. Returns the process's exit status.

#include <string>
#include <vector>

namespace zazava::app {

// Start-up without the UI browser (benchmarks of start-up alone): the main
// window step is skipped and logged.
inline constexpr const char* kSkipMainWindowVariable = "ZAZAVA_SKIP_MAIN_WINDOW";

// `args` are the process arguments, program path first.
int run_desktop(const std::vector<std::string>& args);

}  // namespace zazava::app
