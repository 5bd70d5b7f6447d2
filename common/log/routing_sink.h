#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <spdlog/sinks/sink.h>

namespace zazava::log {

// Sends each record either to the native sinks or to the web-view sinks,
// decided by the record's target. The routes can be replaced while loggers
// are in use: init_logging swaps in file sinks after start-up.
class RoutingSink final : public spdlog::sinks::sink {
 public:
  using SinkList = std::vector<std::shared_ptr<spdlog::sinks::sink>>;

  void set_routes(SinkList native, SinkList webview);

  void log(const spdlog::details::log_msg& msg) override;
  void flush() override;
  void set_pattern(const std::string& pattern) override;
  void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

 private:
  std::shared_mutex mutex_;
  SinkList native_;
  SinkList webview_;
};

}  // namespace zazava::log
