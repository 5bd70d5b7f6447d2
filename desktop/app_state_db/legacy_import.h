#pragma once

// One-time import of the older per-store JSON files of the app data folder
// into app-state.sqlite. It only runs when the test switch
// ZAZAVA_TEST_IMPORT_LEGACY_JSON is on; the marker document
// legacy_json_import_completed (true) keeps a finished import from running
// again. Legacy files are only ever read.
//
// The readers of the older files and the records they yield belong to the
// stores themselves; the application hands them in as LegacyImportSources.
// This file owns the order of the steps, the marker and what a failure means.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "desktop/app_state_db/app_state_db.h"

namespace zazava::app_state {

inline constexpr std::string_view kLegacyImportSwitch = "ZAZAVA_TEST_IMPORT_LEGACY_JSON";
inline constexpr std::string_view kLegacyImportMarkerKey = "legacy_json_import_completed";

// The fourteen older files, each the app data folder joined with its name.
struct LegacyStorePaths {
  std::filesystem::path workspaces;
  std::filesystem::path settings;
  std::filesystem::path status_card_plugins;
  std::filesystem::path status_card_runtime_snapshots;
  std::filesystem::path provider_store;
  std::filesystem::path supplier_store;
  std::filesystem::path zelm_store;
  std::filesystem::path murrel_store;
  std::filesystem::path pet_store;
  std::filesystem::path thread_list_cache;
  std::filesystem::path thread_routing_store;
  std::filesystem::path thread_access_store;
  std::filesystem::path persisted_chat_tabs;
  std::filesystem::path window_layout;
};

LegacyStorePaths legacy_store_paths(const std::filesystem::path& app_data_folder);

// The switch: present, valid UTF-8 and, trimmed of Unicode white space with
// ASCII letters lower-cased, one of "1", "true", "yes", "on".
bool legacy_json_import_enabled();
bool legacy_json_import_switch_is_on(std::optional<std::string_view> value);

// What one older file yields: the document text of its record, none when the
// file does not exist, or the reader's error (an unreadable file or JSON that
// is not of the record's form).
using LegacyRead = std::expected<std::optional<std::string>, std::string>;

// One older file carried into one document.
struct LegacyDocument {
  std::string key;
  std::function<LegacyRead()> read;
  // The document of the store's empty record.
  std::function<std::string()> empty;
};

// Builds a LegacyDocument from a typed reader, so that the record is written
// by its own field table:
//   legacy_document<PetStore>("pet_store", [&] { return read_pet_store_file(path); },
//                             default_pet_store)
// `read` returns std::expected<std::optional<T>, std::string>.
template <class T, class Read, class Empty>
LegacyDocument legacy_document(std::string key, Read read, Empty empty) {
  return LegacyDocument{std::move(key),
                        [read = std::move(read)]() -> LegacyRead {
                          auto record = read();
                          if (!record) return std::unexpected(std::move(record.error()));
                          if (!*record) return std::optional<std::string>();
                          return std::optional<std::string>(json::to_json(**record));
                        },
                        [empty = std::move(empty)] { return json::to_json(T(empty())); }};
}

// The settings record and the provider and supplier stores, carried over
// together (their older forms depend on each other): the three documents to
// save. `stored_*` hold what the database already has, for the provider code
// to keep instead of an empty record when an older file is missing.
struct SettingsAndProviderDocuments {
  std::string app_settings;
  std::string provider_store;
  std::string supplier_store;
};
struct StoredSettingsAndProviders {
  std::optional<std::string> app_settings;
  std::optional<std::string> provider_store;
  std::optional<std::string> supplier_store;
};

struct LegacyImportSources {
  std::function<SettingsAndProviderDocuments(const StoredSettingsAndProviders&)>
      settings_and_providers;
  // In this order: zelm_store, murrel_store, pet_store, thread_list_cache,
  // persisted_chat_tabs, window_layout, status_card_plugin_store,
  // status_card_runtime_snapshots.
  std::vector<LegacyDocument> documents;
  // Writes the older workspace list with its thread routes and access modes
  // into the workspace and thread tables; its error ends the import.
  std::function<std::expected<void, std::string>()> workspaces;
};

// Runs the import when the switch is on and the marker is not true. Success,
// or the text of the first failure: the marker load, a save, or the
// workspaces step. Whatever was saved before a failure stays; the marker is
// only written after everything else succeeded. A store whose older file is
// missing or unusable is stored as its empty record, except that a document
// the database already holds is kept rather than replaced by an empty one.
std::expected<void, std::string> import_legacy_json_stores(const AppStatePool& pool,
                                                           const LegacyImportSources& sources);

// The same without consulting the environment (for tests and callers that
// already decided).
std::expected<void, std::string> import_legacy_json_stores_now(const AppStatePool& pool,
                                                               const LegacyImportSources& sources);

}  // namespace zazava::app_state
