#include "desktop/app/startup_phases.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/log/log.h"

namespace zazava::app {

std::string startup_phase_line(std::string_view phase, std::vector<std::string> labels) {
  std::ranges::sort(labels);
  return fmt::format("[zazava startup] windows phase={} count={} labels={}", phase, labels.size(),
                     fmt::join(labels, ","));
}

void log_startup_phase(std::string_view phase, std::vector<std::string> labels) {
  auto logger = log::logger("zazava_lib");
  if (!logger->should_log(spdlog::level::info)) return;
  logger->info("{}", startup_phase_line(phase, std::move(labels)));
}

}  // namespace zazava::app
