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
#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app_state_db/legacy_import.h"
#include "desktop/app_state_db/thread_store_records.h"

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

// workspaces.json: a JSON array of workspace records keyed by id (a later
// entry replaces an earlier one); an entry without `createdAt` gets its
// 1-based position in the file.
std::expected<WorkspaceMap, std::string> read_legacy_workspaces_file(
    const std::filesystem::path& path);

// The older thread access store checked and cleaned: ids trimmed, modes
// normalised, a missing time set to now, newest first. Errors: "thread access
// thread_id 不能为空", "thread access workspace_id 不能为空", "thread `{id}` 在
// access store 中重复".
std::expected<app_state::ThreadAccessStore, std::string> normalize_legacy_thread_access_store(
    app_state::ThreadAccessStore store);

// The sources of the import for the app data folder `data_dir`.
app_state::LegacyImportSources legacy_import_sources(const app_state::AppStatePool& pool,
                                                     const std::filesystem::path& data_dir);

}  // namespace zazava::app
