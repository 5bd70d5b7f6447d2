#include "desktop/app/run_events.h"

#include <unistd.h>

#include <system_error>

#include <boost/json/parse.hpp>

#include "common/log/log.h"
#include "common/util/atomic_file.h"
#include "desktop/app/app_state.h"

namespace zazava::app {
namespace {

auto app_logger() {
  return log::logger("zazava_lib");
}

// The sidecar supervisors stop their children here; until they exist there
// is nothing running to stop, and each step only marks its place.
void shutdown_sidecar_on_exit(std::string_view step) {
  app_logger()->info("[zazava app] exit step={}", step);
}

}  // namespace

void remove_mobile_core_info_file(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kMobileCoreInfoFile;
  auto text = read_file(path);
  if (!text) return;
  std::error_code parse_error;
  auto value = boost::json::parse(*text, parse_error);
  if (parse_error || !value.is_object()) return;
  const auto* pid = value.as_object().if_contains("pid");
  if (!pid || !pid->is_number()) return;
  std::error_code number_error;
  auto pid_value = pid->to_number<std::int64_t>(number_error);
  if (number_error || pid_value != ::getpid()) return;
  std::error_code remove_error;
  std::filesystem::remove(path, remove_error);
  if (remove_error) {
    log::logger("zazava_lib")
        ->warn("[zazava mobile-core] failed to remove info file {}: {}", path.string(),
               remove_error.message());
  }
}

void run_exit_steps(const AppState* state) {
  app_logger()->info("[zazava app] exit step={}", kExitSteps[0]);
  if (state) remove_mobile_core_info_file(state->data_dir);
  for (std::size_t i = 1; i < std::size(kExitSteps); ++i)
    shutdown_sidecar_on_exit(kExitSteps[i]);
}

void log_exit_requested(std::optional<int> code) {
  app_logger()->info("[zazava app] exit requested code={}",
                     code ? std::to_string(*code) : std::string("none"));
}

void log_run_loop_exit() {
  app_logger()->info("[zazava app] run loop exit");
}

void log_window_event(std::string_view label, std::string_view event) {
  app_logger()->info("[zazava app] window event label={} event={}", label, event);
}

}  // namespace zazava::app
