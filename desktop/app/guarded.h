#pragma once

// The state's members each guard themselves (see common/util/guarded.h).

#include "common/util/guarded.h"

namespace zazava::app {

template <class T>
using Guarded = util::Guarded<T>;

}  // namespace zazava::app
