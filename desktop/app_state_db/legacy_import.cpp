#include "desktop/app_state_db/legacy_import.h"

#include <cstdlib>

#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"

namespace zazava::app_state {
namespace {

std::int64_t current_time_ms() {
  return static_cast<std::int64_t>(now_ms());
}

std::expected<void, std::string> save(const AppStatePool& pool, std::string_view key,
                                      std::string_view document) {
  return save_app_state_document_text(pool, key, document, current_time_ms());
}

std::expected<std::optional<std::string>, std::string> stored(const AppStatePool& pool,
                                                              std::string_view key) {
  return load_app_state_document_text(pool, key);
}

// One row: the record read from its file; otherwise the stored document stays
// when there is one, or the empty record is stored.
std::expected<void, std::string> carry_document(const AppStatePool& pool,
                                                const LegacyDocument& document) {
  auto read = document.read();
  if (read && *read) return save(pool, document.key, **read);
  auto existing = stored(pool, document.key);
  if (existing && *existing) return {};
  return save(pool, document.key, document.empty());
}

}  // namespace

LegacyStorePaths legacy_store_paths(const std::filesystem::path& app_data_folder) {
  return LegacyStorePaths{
      app_data_folder / "workspaces.json",
      app_data_folder / "settings.json",
      app_data_folder / "status-card-plugins.json",
      app_data_folder / "status-card-runtime-snapshots.json",
      app_data_folder / "provider-store.json",
      app_data_folder / "supplier-store.json",
      app_data_folder / "zelm-store.json",
      app_data_folder / "murrel-store.json",
      app_data_folder / "pet-store.json",
      app_data_folder / "thread-list-cache.json",
      app_data_folder / "thread-routing-store.json",
      app_data_folder / "thread-access-store.json",
      app_data_folder / "persisted-chat-tabs.json",
      app_data_folder / "window-layout.json",
  };
}

bool legacy_json_import_switch_is_on(std::optional<std::string_view> value) {
  if (!value || !text::is_valid_utf8(*value)) return false;
  const std::string normalized = text::to_ascii_lower(text::trim_white_space(*value));
  return normalized == "1" || normalized == "true" || normalized == "yes" || normalized == "on";
}

bool legacy_json_import_enabled() {
  const char* value = std::getenv(std::string(kLegacyImportSwitch).c_str());
  if (value == nullptr) return legacy_json_import_switch_is_on(std::nullopt);
  return legacy_json_import_switch_is_on(std::string_view(value));
}

std::expected<void, std::string> import_legacy_json_stores(const AppStatePool& pool,
                                                           const LegacyImportSources& sources) {
  if (!legacy_json_import_enabled()) return {};
  return import_legacy_json_stores_now(pool, sources);
}

std::expected<void, std::string> import_legacy_json_stores_now(const AppStatePool& pool,
                                                               const LegacyImportSources& sources) {
  auto marker = load_app_state_document<bool>(pool, kLegacyImportMarkerKey);
  if (!marker) return std::unexpected(std::move(marker.error()));
  if (*marker && **marker) return {};

  StoredSettingsAndProviders existing;
  for (auto [key, slot] : {std::pair{"app_settings", &existing.app_settings},
                           std::pair{"provider_store", &existing.provider_store},
                           std::pair{"supplier_store", &existing.supplier_store}}) {
    if (auto text = stored(pool, key); text) *slot = std::move(*text);
  }
  const SettingsAndProviderDocuments carried = sources.settings_and_providers(existing);
  for (auto [key, document] : {std::pair{"app_settings", &carried.app_settings},
                               std::pair{"provider_store", &carried.provider_store},
                               std::pair{"supplier_store", &carried.supplier_store}}) {
    if (auto saved = save(pool, key, *document); !saved) return saved;
  }

  for (const LegacyDocument& document : sources.documents) {
    if (auto carried_one = carry_document(pool, document); !carried_one) return carried_one;
  }

  if (sources.workspaces) {
    if (auto written = sources.workspaces(); !written) return written;
  }

  return save_app_state_document(pool, kLegacyImportMarkerKey, true, current_time_ms());
}

}  // namespace zazava::app_state
