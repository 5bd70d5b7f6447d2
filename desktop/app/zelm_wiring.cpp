#include "desktop/app/zelm_wiring.h"

#include <unistd.h>

#include "common/process/owner_watchdog.h"
#include "desktop/zelm_client/sidecar_stop.h"

namespace zazava::app {

std::shared_ptr<const zelm_client::ZelmHost> make_zelm_host(const std::shared_ptr<AppState>& state,
                                                            const platform::AppPaths& paths,
                                                            boost::asio::any_io_executor blocking) {
  auto host = std::make_shared<zelm_client::ZelmHost>();
  host->runtime = state->zelm_supervisor;
  host->store = state->zelm_state;
  std::weak_ptr<AppState> weak = state;
  host->providers = [weak]() -> std::vector<app_state::ProviderDefinition> {
    auto alive = weak.lock();
    return alive ? alive->provider_definitions.copy().providers
                 : std::vector<app_state::ProviderDefinition>{};
  };
  host->suppliers = [weak]() -> std::vector<app_state::SupplierDefinition> {
    auto alive = weak.lock();
    return alive ? alive->supplier_definitions.copy().suppliers
                 : std::vector<app_state::SupplierDefinition>{};
  };
  host->app_state_db = state->app_state_db;
  host->paths.data_dir = state->data_dir;
  host->paths.log_dir = paths.log_dir;
  host->paths.executable = process::process_image_path(::getpid());
  host->blocking = std::move(blocking);
  return host;
}

boost::asio::awaitable<void> stop_zelm_on_exit(std::shared_ptr<AppState> state) {
  const zelm_client::ZelmHost* host = state ? state->zelm.get() : nullptr;
  co_await zelm_client::shutdown_zelm_on_app_exit(host);
}

}  // namespace zazava::app
