#pragma once

// Readers of the older per-store JSON files and the sources the one-time
// import carries into app-state.sqlite. A missing file reads as the store's
// value for "no file"; an unreadable one (not UTF-8, not one JSON value of
// the store's form) fails with the reader's text, which names no file.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json/record.h"
#include "desktop/app/loaded_store_normalization.h"
#include "desktop/app_state_db/legacy_import.h"
#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::app {

// The text of an older file: none when nothing exists at the path; the
// system's error when it cannot be read, or the UTF-8 check's.
std::expected<std::optional<std::string>, std::string> read_legacy_file_text(
    const std::filesystem::path& path);

// The file's record, `missing_value` when nothing exists at the path.
template <class T>
std::expected<T, std::string> read_legacy_store_file(const std::filesystem::path& path,
                                                     T missing_value) {
  auto text = read_legacy_file_text(path);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return missing_value;
  return json::from_json<T>(**text);
}

// Keeps the text of an older file that did not read beside the document it
// would have become, as start-up keeps an unreadable stored document: the
// import marks itself done, so the file is not looked at again.
void keep_unreadable_legacy_text(const app_state::AppStatePool& pool, std::string_view key,
                                 const std::filesystem::path& path, std::string_view text,
                                 std::string_view failure);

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
