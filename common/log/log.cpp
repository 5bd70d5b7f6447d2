#include "common/log/log.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "common/log/routing_sink.h"
#include "common/util/private_folder.h"

namespace zazava::log {
namespace {

constexpr std::string_view kWebviewTargetPrefix = "webview";
constexpr const char* kLinePattern = "[%Y-%m-%d][%H:%M:%S][%*][%n] %v";
// The same line with the level name in its colour (%^ ... %$).
constexpr const char* kColouredLinePattern = "[%Y-%m-%d][%H:%M:%S][%^%*%$][%n] %v";

// Level names as they appear in the files: INFO, WARN, ERROR (spdlog's own
// are lower-case and say "warning").
class UpperCaseLevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view name = level_name(msg.level);
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<UpperCaseLevelFlag>();
  }

 private:
  static std::string_view level_name(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::trace:
        return "TRACE";
      case spdlog::level::debug:
        return "DEBUG";
      case spdlog::level::info:
        return "INFO";
      case spdlog::level::warn:
        return "WARN";
      case spdlog::level::err:
        return "ERROR";
      case spdlog::level::critical:
        return "ERROR";
      default:
        return "OFF";
    }
  }
};

void append_text(std::string_view text, spdlog::memory_buf_t& dest) {
  dest.append(text.data(), text.data() + text.size());
}

void append_escaped(std::string_view text, spdlog::memory_buf_t& dest) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080 to U+009F, NEL among them) are two bytes in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (!c1 && (byte == '\t' || (byte >= 0x20 && byte != 0x7F))) continue;
    append_text(text.substr(plain_from, i - plain_from), dest);
    if (byte == '\n') {
      append_text("\\n", dest);
    } else if (byte == '\r') {
      append_text("\\r", dest);
    } else {
      const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : byte;
      const char escaped[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xF]};
      dest.append(escaped, escaped + sizeof(escaped));
    }
    plain_from = i + 1;
  }
  append_text(text.substr(plain_from), dest);
}

// The message of a record, its control characters escaped. Messages carry
// text from outside (a model name, a path, a supplier's error), and a line
// break in it would start a line that reads like a record of its own; the
// terminal's escape sequences could rewrite what a reader sees. Tab stays.
class EscapedMessageFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    append_escaped(std::string_view(msg.payload.data(), msg.payload.size()), dest);
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<EscapedMessageFlag>();
  }
};

std::unique_ptr<spdlog::formatter> make_line_formatter(const char* pattern = kLinePattern) {
  auto formatter = std::make_unique<spdlog::pattern_formatter>();
  formatter->add_flag<UpperCaseLevelFlag>('*');
  // Takes the place of spdlog's own %v: every message passes through here.
  formatter->add_flag<EscapedMessageFlag>('v');
  formatter->set_pattern(pattern);
  return formatter;
}

std::shared_ptr<spdlog::sinks::sink> make_stdout_sink() {
  auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  sink->set_formatter(make_line_formatter());
  return sink;
}

// The one process-wide state of logging: the router that every logger
// writes to, and the loggers by target.
struct Registry {
  std::mutex mutex;
  std::shared_ptr<RoutingSink> router = [] {
    auto router = std::make_shared<RoutingSink>();
    router->set_routes({make_stdout_sink()}, {make_stdout_sink()});
    return router;
  }();
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  spdlog::level::level_enum level = spdlog::level::info;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::expected<std::shared_ptr<spdlog::sinks::sink>, std::string> make_file_sink(
    const LogSettings& settings, const std::string& stem) {
  try {
    // Log lines describe the user's work and are nobody else's to read: each
    // file the sink opens, the first and every one after a rotation, is 0600.
    spdlog::file_event_handlers private_files;
    private_files.after_open = [](const spdlog::filename_t&, std::FILE* file) {
      ::fchmod(::fileno(file), 0600);
    };
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (settings.folder / (stem + ".log")).string(), settings.max_file_bytes,
        settings.max_rotated_files, false, private_files);
    sink->set_formatter(make_line_formatter());
    return sink;
  } catch (const spdlog::spdlog_ex& error) {
    return std::unexpected(fmt::format("Failed to open log file {}: {}",
                                       (settings.folder / (stem + ".log")).string(), error.what()));
  }
}

// Sends every logger, existing and future, to these sinks at this level.
void route_all(RoutingSink::SinkList native, RoutingSink::SinkList webview,
               spdlog::level::level_enum level) {
  Registry& state = registry();
  std::lock_guard lock(state.mutex);
  state.router->set_routes(std::move(native), std::move(webview));
  state.level = level;
  for (auto& [target, logger] : state.loggers) {
    logger->set_level(level);
    logger->flush_on(level);
  }
}

}  // namespace

bool is_webview_target(std::string_view target) noexcept {
  return target.size() >= kWebviewTargetPrefix.size() && target.starts_with(kWebviewTargetPrefix);
}

std::expected<void, std::string> init_logging(const LogSettings& settings) {
  // Log lines describe the user's work and are nobody else's to read.
  if (auto created = create_private_folders(settings.folder); !created) return created;

  RoutingSink::SinkList native;
  RoutingSink::SinkList webview;
  if (settings.write_to_stdout) native.push_back(make_stdout_sink());
  auto main_file = make_file_sink(settings, settings.file_stem);
  if (!main_file) return std::unexpected(main_file.error());
  native.push_back(*main_file);
  if (settings.webview_file_stem.empty()) {
    webview = native;
  } else {
    auto webview_file = make_file_sink(settings, settings.webview_file_stem);
    if (!webview_file) return std::unexpected(webview_file.error());
    webview.push_back(*webview_file);
  }

  route_all(std::move(native), std::move(webview), settings.level);
  if (!settings.default_target.empty()) spdlog::set_default_logger(logger(settings.default_target));
  return {};
}

void init_console_logging(bool colour, spdlog::level::level_enum level) {
  auto sink = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>(
      colour ? spdlog::color_mode::always : spdlog::color_mode::never);
  sink->set_formatter(make_line_formatter(colour ? kColouredLinePattern : kLinePattern));
  route_all({sink}, {sink}, level);
}

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  Registry& state = registry();
  std::lock_guard lock(state.mutex);
  auto found = state.loggers.find(std::string(target));
  if (found != state.loggers.end()) return found->second;
  auto created = std::make_shared<spdlog::logger>(std::string(target), state.router);
  created->set_level(state.level);
  // Every kept line reaches the file at once, so a crash loses nothing.
  created->flush_on(state.level);
  state.loggers.emplace(std::string(target), created);
  return created;
}

void flush_logs() {
  registry().router->flush();
}

}  // namespace zazava::log
