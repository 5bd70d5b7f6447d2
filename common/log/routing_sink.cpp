#include "common/log/routing_sink.h"

#include "common/log/log.h"

namespace zazava::log {

void RoutingSink::set_routes(SinkList native, SinkList webview) {
  std::unique_lock lock(mutex_);
  native_ = std::move(native);
  webview_ = std::move(webview);
}

void RoutingSink::log(const spdlog::details::log_msg& msg) {
  std::shared_lock lock(mutex_);
  const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
  const SinkList& sinks = is_webview_target(target) ? webview_ : native_;
  for (const auto& sink : sinks) {
    if (sink->should_log(msg.level)) sink->log(msg);
  }
}

void RoutingSink::flush() {
  std::shared_lock lock(mutex_);
  for (const auto& sink : native_)
    sink->flush();
  for (const auto& sink : webview_)
    sink->flush();
}

// Each routed sink carries its own formatter (set by init_logging); the
// pattern of the router itself is never used.
void RoutingSink::set_pattern(const std::string&) {}
void RoutingSink::set_formatter(std::unique_ptr<spdlog::formatter>) {}

}  // namespace zazava::log
