#pragma once

// What the Zelm operations reach of the running program: the runtime record,
// the Zelm, provider and supplier stores, the app-state database, the
// shell's folders and the executors. The application state builds one and
// hands it to the commands, the session preparation and the exit path.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "common/process/environment.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/zelm_client/runtime_state.h"
#include "desktop/zelm_client/zelm_store_state.h"

namespace zazava::zelm_client {

// The application shell's folders, as the sidecar files need them.
struct ZelmShellPaths {
  // The app data folder (parent of the sidecar's state folder).
  std::filesystem::path data_dir;
  // The app log folder (the sidecar's two log files); none when unknown.
  std::optional<std::filesystem::path> log_dir;
  // The desktop program's executable; its folder holds the shipped `zelm`.
  std::optional<std::filesystem::path> executable;
};

// The time limits of the supervisor. The defaults are the system's; tests
// shorten them.
struct ZelmTimings {
  std::chrono::milliseconds health_budget{20'000};
  std::chrono::milliseconds health_pause{250};
  std::chrono::milliseconds health_request{2'000};
  std::chrono::milliseconds shutdown_request{2'000};
  std::chrono::milliseconds exit_wait{5'000};
  std::chrono::milliseconds exit_poll{100};
  std::chrono::milliseconds request_logs{3'000};
  std::chrono::milliseconds admin_call{10'000};
  std::chrono::milliseconds target_call{45'000};
};

struct ZelmHost {
  std::shared_ptr<ZelmRuntime> runtime;
  std::shared_ptr<ZelmStoreState> store;
  std::function<std::vector<app_state::ProviderDefinition>()> providers;
  std::function<std::vector<app_state::SupplierDefinition>()> suppliers;
  // Where the supplier test and the store commands save the store; none
  // leaves saves out (tests of the sidecar alone).
  std::optional<app_state::AppStatePool> app_state_db;
  ZelmShellPaths paths;
  // Blocking work: HTTP transfers, SQLite, file reads.
  boost::asio::any_io_executor blocking;
  // The environment the sidecar inherits and ZAZAVA_ZELM_BIN is read from.
  std::function<process::Environment()> environment = &process::current_environment;
  ZelmTimings timings;
};

}  // namespace zazava::zelm_client
