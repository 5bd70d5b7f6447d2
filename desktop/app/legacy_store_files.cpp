#include "desktop/app/legacy_store_files.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "common/text/unicode_text.h"
#include "common/util/atomic_file.h"
#include "common/util/clock.h"
#include "desktop/app/legacy_provider_import.h"
#include "desktop/app/startup_documents.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/murrel_records.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::app {
namespace {

// A document row: the file's record; none when the file does not exist, so
// that a document the database already holds is kept.
template <class T>
app_state::LegacyDocument legacy_store(const app_state::AppStatePool& pool, std::string key,
                                       std::filesystem::path path, T empty) {
  auto read = [pool, key,
               path = std::move(path)]() -> std::expected<std::optional<T>, std::string> {
    auto text = read_legacy_file_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::optional<T>();
    auto value = json::from_json<T>(**text);
    if (!value) {
      keep_unreadable_legacy_text(pool, key, path, **text, value.error());
      return std::unexpected(std::move(value.error()));
    }
    return std::optional<T>(std::move(*value));
  };
  return app_state::legacy_document<T>(std::move(key), std::move(read),
                                       [empty = std::move(empty)] { return empty; });
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read_legacy_file_text(
    const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::status(path, error);
  if (error) return std::optional<std::string>();
  auto text = read_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!text::is_valid_utf8(*text)) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  return std::optional<std::string>(std::move(*text));
}

void keep_unreadable_legacy_text(const app_state::AppStatePool& pool, std::string_view key,
                                 const std::filesystem::path& path, std::string_view text,
                                 std::string_view failure) {
  keep_unreadable_document(
      pool, key, text,
      fmt::format("older file {}: {}", text::to_valid_utf8(path.filename().native()), failure));
}

std::expected<WorkspaceMap, std::string> read_legacy_workspaces_file(
    const std::filesystem::path& path) {
  auto entries = read_legacy_store_file<std::vector<app_state::WorkspaceEntry>>(path, {});
  if (!entries) return std::unexpected(std::move(entries.error()));
  WorkspaceMap workspaces;
  for (std::size_t position = 1; auto& entry : *entries) {
    if (entry.created_at == 0) entry.created_at = position;
    ++position;
    std::string id = entry.id;
    workspaces.insert_or_assign(std::move(id), std::move(entry));
  }
  return workspaces;
}

std::expected<app_state::ThreadAccessStore, std::string> normalize_legacy_thread_access_store(
    app_state::ThreadAccessStore store) {
  std::set<std::string, std::less<>> seen;
  for (auto& entry : store.entries) {
    entry.thread_id = std::string(text::trim_white_space(entry.thread_id));
    entry.workspace_id = std::string(text::trim_white_space(entry.workspace_id));
    entry.access_mode = settings::normalize_thread_access_mode(entry.access_mode);
    if (entry.updated_at == 0) entry.updated_at = now_ms();
    if (entry.thread_id.empty()) {
      return std::unexpected(std::string("thread access thread_id 不能为空"));
    }
    if (entry.workspace_id.empty()) {
      return std::unexpected(std::string("thread access workspace_id 不能为空"));
    }
    if (!seen.insert(entry.workspace_id + "::" + entry.thread_id).second) {
      return std::unexpected("thread `" + entry.thread_id + "` 在 access store 中重复");
    }
  }
  std::ranges::stable_sort(
      store.entries, [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
  return store;
}

app_state::LegacyImportSources legacy_import_sources(const app_state::AppStatePool& pool,
                                                     const std::filesystem::path& data_dir) {
  const app_state::LegacyStorePaths paths = app_state::legacy_store_paths(data_dir);
  app_state::LegacyImportSources sources;
  sources.settings_and_providers = [pool,
                                    paths](const app_state::StoredSettingsAndProviders& stored) {
    return carry_legacy_settings_and_providers(pool, paths, stored);
  };
  sources.documents = {
      legacy_store(pool, "zelm_store", paths.zelm_store, app_state::ZelmStore{}),
      legacy_store(pool, "murrel_store", paths.murrel_store, app_state::default_murrel_store()),
      legacy_store(pool, "pet_store", paths.pet_store, app_state::default_pet_store()),
      legacy_store(pool, "thread_list_cache", paths.thread_list_cache,
                   app_state::ThreadListCacheStore{}),
      legacy_store(pool, "persisted_chat_tabs", paths.persisted_chat_tabs,
                   app_state::PersistedChatTabsState{}),
      legacy_store(pool, "window_layout", paths.window_layout, app_state::WindowLayoutStore{}),
      legacy_store(pool, "status_card_plugin_store", paths.status_card_plugins,
                   app_state::StatusCardPluginStore{}),
      legacy_store(pool, "status_card_runtime_snapshots", paths.status_card_runtime_snapshots,
                   std::vector<app_state::StatusCardRuntimeSnapshot>{}),
  };
  sources.workspaces = [pool, paths]() -> std::expected<void, std::string> {
    WorkspaceMap workspaces =
        read_legacy_workspaces_file(paths.workspaces).value_or(WorkspaceMap{});
    auto routes =
        read_legacy_store_file<app_state::ThreadRoutingStore>(paths.thread_routing_store, {})
            .value_or(app_state::ThreadRoutingStore{});
    app_state::ThreadAccessStore access;
    if (auto read =
            read_legacy_store_file<app_state::ThreadAccessStore>(paths.thread_access_store, {})) {
      access = normalize_legacy_thread_access_store(std::move(*read))
                   .value_or(app_state::ThreadAccessStore{});
    }
    for (const auto& [id, workspace] : workspaces) {
      auto written =
          app_state::upsert_workspace_entry(pool, workspace, routes.routes, access.entries);
      if (!written) return written;
    }
    return {};
  };
  return sources;
}

}  // namespace zazava::app
