#pragma once

// Readers of the older per-store JSON files and the sources the one-time
// import carries into app-state.sqlite. A missing file reads as the store's
// value for "no file"; an unreadable one (not UTF-8, not one JSON value of
// the store's form) fails with the reader's text, which names no file.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/json/record.h"
#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "desktop/app_state_db/legacy_import.h"

namespace zazava::app {

template <class T>
std::expected<T, std::string> read_legacy_store_file(const std::filesystem::path& path,
                                                     T missing_value) {
  std::error_code error;
  (void)std::filesystem::status(path, error);
  if (error) return missing_value;
  auto text = read_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!text::is_valid_utf8(*text))
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return json::from_json<T>(*text);
}

// The sources of the import for the app data folder `data_dir`.
app_state::LegacyImportSources legacy_import_sources(const app_state::AppStatePool& pool,
                                                     const std::filesystem::path& data_dir);

}  // namespace zazava::app
