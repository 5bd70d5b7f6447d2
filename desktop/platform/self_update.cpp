#include "desktop/platform/self_update.h"

namespace zazava::platform {

bool run_self_update_helper_entry(const UpdateConfig&, const std::vector<std::string>&) {
  return false;
}

}  // namespace zazava::platform
