#pragma once

#include <spdlog/logger.h>
#include <memory>

#include "common/log/log.h"

namespace zazava::codex_setup {

// The logger of the update check, the release feed and the installer; their
// lines begin with "[zazava codex-update]".
inline std::shared_ptr<spdlog::logger> codex_update_log() {
  return log::logger("zazava_lib::codex_update");
}

}  // namespace zazava::codex_setup
