#pragma once

// The desktop's name for common/util/blocking_call.h.

#include "common/util/blocking_call.h"

namespace zazava::app {

using zazava::run_blocking;

}  // namespace zazava::app
