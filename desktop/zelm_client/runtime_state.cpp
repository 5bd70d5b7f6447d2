#include "desktop/zelm_client/runtime_state.h"

namespace zazava::zelm_client {

void ZelmRuntimeState::clear_sidecar() {
  status.base_url.reset();
  status.port.reset();
  status.pid.reset();
  status.binary_source.reset();
  status.started_at_ms.reset();
  status.last_error.reset();
  status.target_count = 0;
  admin_token.reset();
  target_tokens.clear();
  registered_target_ids.clear();
  private_upstream_hosts.clear();
}

std::shared_ptr<ZelmRuntime> new_zelm_runtime_state() {
  return std::make_shared<ZelmRuntime>();
}

}  // namespace zazava::zelm_client
