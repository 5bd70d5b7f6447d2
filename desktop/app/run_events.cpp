#include "desktop/app/run_events.h"

#include <unistd.h>

#include <system_error>

#include <boost/json/parse.hpp>

#include "common/log/log.h"
#include "common/util/atomic_file.h"
#include "desktop/app/app_state.h"
#include "desktop/app/zelm_wiring.h"

namespace zazava::app {
namespace {

auto app_logger() {
  return log::logger("zazava_lib");
}

void log_exit_step(std::string_view step) {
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

boost::asio::awaitable<void> run_exit_steps(std::shared_ptr<AppState> state) {
  log_exit_step(kExitSteps[0]);
  if (state) remove_mobile_core_info_file(state->data_dir);
  // The account gateway and the mobile gateway have no supervisor yet: their
  // steps only mark their place.
  log_exit_step(kExitSteps[1]);
  log_exit_step(kExitSteps[2]);
  co_await stop_zelm_on_exit(state);
  log_exit_step(kExitSteps[3]);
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
