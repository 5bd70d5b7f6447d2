#include "desktop/app/legacy_provider_import.h"

#include <filesystem>
#include <optional>
#include <string>

#include "desktop/app/legacy_store_files.h"
#include "desktop/app/startup_documents.h"
#include "desktop/app/startup_provider_documents.h"
#include "desktop/providers/legacy_provider_migration.h"
#include "desktop/providers/provider_profiles.h"
#include "desktop/providers/stored_documents.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_document.h"

namespace zazava::app {
namespace {

// An older file as read: its text when it exists and reads as text, and its
// record when that text is of the store's form.
template <class T>
struct OlderFile {
  std::optional<std::string> text;
  std::expected<T, std::string> record = std::unexpected(std::string());

  // The text did not give a record (a missing file has no text to keep).
  bool unreadable() const { return text && !record; }
};

template <class T>
OlderFile<T> read_older_file(const std::filesystem::path& path, const DocumentReader<T>& reader) {
  OlderFile<T> file;
  if (auto text = read_legacy_file_text(path); text && *text) {
    file.text = std::move(**text);
    file.record = reader(*file.text);
  }
  return file;
}

template <class T>
void keep_if_unreadable(const app_state::AppStatePool& pool, std::string_view key,
                        const std::filesystem::path& path, const OlderFile<T>& file) {
  if (file.unreadable())
    keep_unreadable_legacy_text(pool, key, path, *file.text, file.record.error());
}

// The file's record; else the stored document's; else `empty`.
template <class T>
T carried_record(const app_state::AppStatePool& pool, std::string_view key,
                 const OlderFile<T>& file, const std::optional<std::string>& stored,
                 const DocumentReader<T>& stored_reader, T empty) {
  if (file.record) return *file.record;
  auto document = read_startup_document<T>(pool, key, stored, stored_reader);
  return document.value ? std::move(*document.value) : std::move(empty);
}

template <class T>
DocumentReader<T> strict_reader() {
  return [](std::string_view text) { return json::from_json<T>(text); };
}

}  // namespace

app_state::SettingsAndProviderDocuments carry_legacy_settings_and_providers(
    const app_state::AppStatePool& pool, const app_state::LegacyStorePaths& paths,
    const app_state::StoredSettingsAndProviders& stored) {
  const DocumentReader<settings::AppSettings> settings_reader = settings::read_app_settings_json;
  const auto settings_file = read_older_file(paths.settings, settings_reader);
  const auto provider_file =
      read_older_file(paths.provider_store, strict_reader<app_state::ProviderStore>());
  const auto supplier_file =
      read_older_file(paths.supplier_store, strict_reader<app_state::SupplierStore>());
  keep_if_unreadable(pool, settings::kAppSettingsDocumentKey, paths.settings, settings_file);
  keep_if_unreadable(pool, "supplier_store", paths.supplier_store, supplier_file);

  settings::AppSettings settings =
      carried_record(pool, settings::kAppSettingsDocumentKey, settings_file, stored.app_settings,
                     settings_reader, settings::default_app_settings());
  app_state::ProviderStore providers =
      carried_record(pool, "provider_store", provider_file, stored.provider_store,
                     provider_store_document_reader(pool), app_state::ProviderStore{});
  app_state::SupplierStore suppliers =
      carried_record(pool, "supplier_store", supplier_file, stored.supplier_store,
                     supplier_store_document_reader(pool), app_state::SupplierStore{});

  // The provider file may be of the older combined form, which does not read
  // as a provider store when its entries lack `createdAt`; its text is kept
  // only when neither reading made it into the stores.
  bool provider_file_carried = provider_file.record.has_value();
  if (suppliers.suppliers.empty()) {
    providers::ProviderStorePayload payload;
    if (provider_file.text) {
      payload = json::from_json<providers::ProviderStorePayload>(*provider_file.text)
                    .value_or(providers::ProviderStorePayload{});
    }
    if (providers::provider_payloads_have_supplier_fields(payload.providers)) {
      auto split = providers::split_provider_store_payload(payload);
      providers = std::move(split.providers);
      suppliers = std::move(split.suppliers);
      provider_file_carried = true;
    } else if (providers.providers.empty()) {
      if (auto derived = providers::import_launch_profile_providers(settings)) {
        providers = std::move(derived->providers);
        suppliers = std::move(derived->suppliers);
      }
    }
  }
  if (!provider_file_carried) {
    keep_if_unreadable(pool, "provider_store", paths.provider_store, provider_file);
  }

  providers::sync_settings_provider_profiles(settings, providers, suppliers.suppliers);
  return {settings::app_settings_to_json(settings), json::to_json(providers),
          json::to_json(suppliers)};
}

}  // namespace zazava::app
