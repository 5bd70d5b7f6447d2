#include "desktop/app/legacy_store_files.h"

#include <algorithm>
#include <set>

#include "common/util/clock.h"
#include "desktop/app/workspace_tables.h"
#include "desktop/app_state_db/chat_layout_records.h"
#include "desktop/app_state_db/murrel_records.h"
#include "desktop/app_state_db/pet_store_record.h"
#include "desktop/app_state_db/provider_records.h"
#include "desktop/app_state_db/status_card_records.h"
#include "desktop/app_state_db/thread_list_cache_records.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/app_state_db/zelm_store_record.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_document.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::app {
namespace {

template <class T>
app_state::LegacyDocument legacy_store(std::string key, std::filesystem::path path, T missing) {
  return app_state::legacy_document<T>(
      std::move(key),
      [path = std::move(path), missing]() -> std::expected<std::optional<T>, std::string> {
        auto value = read_legacy_store_file<T>(path, missing);
        if (!value) return std::unexpected(std::move(value.error()));
        return std::optional<T>(std::move(*value));
      },
      [missing] { return missing; });
}

// The file's record when it exists and reads; otherwise the stored document
// when it reads; otherwise `fallback`.
template <class T>
std::string carried_text(const std::filesystem::path& path,
                         const std::optional<std::string>& stored, const T& fallback) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    if (auto value = read_legacy_store_file<T>(path, fallback)) return json::to_json(*value);
  }
  if (stored && json::from_json<T>(*stored)) return *stored;
  return json::to_json(fallback);
}

}  // namespace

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
  sources.settings_and_providers = [paths](const app_state::StoredSettingsAndProviders& stored) {
    app_state::SettingsAndProviderDocuments documents;
    std::error_code error;
    auto from_file = std::filesystem::exists(paths.settings, error)
                         ? settings::read_app_settings_file(paths.settings)
                         : std::expected<settings::AppSettings, std::string>(std::unexpected(""));
    if (from_file) {
      documents.app_settings = settings::app_settings_to_json(*from_file);
    } else if (stored.app_settings && settings::read_app_settings_json(*stored.app_settings)) {
      documents.app_settings = *stored.app_settings;
    } else {
      documents.app_settings = settings::app_settings_to_json(settings::default_app_settings());
    }
    documents.provider_store =
        carried_text(paths.provider_store, stored.provider_store, app_state::ProviderStore{});
    documents.supplier_store =
        carried_text(paths.supplier_store, stored.supplier_store, app_state::SupplierStore{});
    return documents;
  };
  sources.documents = {
      legacy_store("zelm_store", paths.zelm_store, app_state::ZelmStore{}),
      legacy_store("murrel_store", paths.murrel_store, app_state::default_murrel_store()),
      legacy_store("pet_store", paths.pet_store, app_state::default_pet_store()),
      legacy_store("thread_list_cache", paths.thread_list_cache, app_state::ThreadListCacheStore{}),
      legacy_store("persisted_chat_tabs", paths.persisted_chat_tabs,
                   app_state::PersistedChatTabsState{}),
      legacy_store("window_layout", paths.window_layout, app_state::WindowLayoutStore{}),
      legacy_store("status_card_plugin_store", paths.status_card_plugins,
                   app_state::StatusCardPluginStore{}),
      legacy_store("status_card_runtime_snapshots", paths.status_card_runtime_snapshots,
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
