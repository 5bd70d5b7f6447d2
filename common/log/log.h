#pragma once

// Logging set-up shared by the three programs (spdlog + fmt).
//
// Every record has a target: the logger's name, a module path such as
// "zazava_lib" or "zazava_lib::app_state_db". Lines read
//   [2025-01-31][13:04:05][INFO][zazava_lib::app] [zazava app] started pid=42
// i.e. local date, local time, level and target in brackets, then the message.
// By house convention a message begins with its bracketed area tag
// ("[zazava startup]", "[remote-codex-env]") and carries key=value pairs;
// secrets and URLs go through common/log/redact.h first.
// Control characters in a message are written escaped (\n, \r, \u001b, the C1
// range as \u0085): text from outside cannot start a line of its own.
//
// Until init_logging runs, records go to standard output only, so messages
// from the first moments of a process are not lost.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/logger.h>

namespace zazava::log {

inline constexpr std::size_t kMaxLogFileBytes = 8'000'000;
inline constexpr std::size_t kRotatedLogFiles = 6;

// Where one program's lines go.
struct LogSettings {
  // Created (mode 0700) with its missing parents when absent.
  std::filesystem::path folder;
  // The main file, "<stem>.log": every record whose target is not a web view's.
  std::string file_stem;
  // When set, records of web-view targets (see is_webview_target) go only to
  // "<stem>.log" and neither to standard output nor to the main file.
  std::string webview_file_stem;
  bool write_to_stdout = true;
  spdlog::level::level_enum level = spdlog::level::info;
  std::size_t max_file_bytes = kMaxLogFileBytes;
  std::size_t max_rotated_files = kRotatedLogFiles;
  // The target of records written through spdlog's default logger
  // (spdlog::info(...)) by libraries that do not name one; empty leaves the
  // default logger alone.
  std::string default_target{};
};

// Opens the files and routes every logger, existing and future, through them.
// May be called again (tests do) to move the output elsewhere.
std::expected<void, std::string> init_logging(const LogSettings& settings);

// Standard output only, the console form of the sidecars: records at `level`
// and above, the level name coloured with ANSI sequences when `colour` holds.
void init_console_logging(bool colour, spdlog::level::level_enum level = spdlog::level::info);

// The logger of one target; created on first use and kept for the process.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// True for the front end's targets: "webview" and "webview:<location>" (at
// least seven characters, beginning with "webview").
bool is_webview_target(std::string_view target) noexcept;

// Writes out whatever the sinks still buffer (before exit, in tests).
void flush_logs();

}  // namespace zazava::log
