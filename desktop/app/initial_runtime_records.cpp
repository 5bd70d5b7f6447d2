#include "desktop/app/initial_runtime_records.h"

#include "common/util/clock.h"

namespace zazava::app {

MobileGatewayStatus initial_mobile_gateway_status() {
  return {};
}
IslandLinkStatus initial_island_link_status() {
  return {};
}
AccountGatewaySupervisionState initial_account_gateway_status() {
  return {};
}

app_state::CodexAccountGatewayStore default_account_gateway_store() {
  app_state::CodexAccountGatewayStore store;
  store.created_at_ms = now_ms();
  store.updated_at_ms = store.created_at_ms;
  return store;
}

}  // namespace zazava::app
