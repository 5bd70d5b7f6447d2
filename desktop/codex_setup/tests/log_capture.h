#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/log/log.h"

namespace zazava::codex_setup::testing {

// Collects the messages of one log target while it lives.
class LogCapture {
 public:
  explicit LogCapture(std::string_view target)
      : logger_(log::logger(target)),
        sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(512)) {
    sink_->set_pattern("%l %v");
    logger_->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // "info message", "warning message", ...
  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  bool contains(std::string_view needle) const {
    auto all = lines();
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) {
      return line.find(needle) != std::string::npos;
    });
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace zazava::codex_setup::testing
