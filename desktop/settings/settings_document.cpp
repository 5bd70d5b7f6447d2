#include "desktop/settings/settings_document.h"

#include <system_error>

#include "common/util/atomic_file.h"
#include "desktop/app_state_db/document_store.h"
#include "desktop/settings/app_settings_json.h"
#include "desktop/settings/settings_normalization.h"

namespace zazava::settings {

std::expected<std::optional<AppSettings>, std::string> load_app_settings_document(
    const app_state::AppStatePool& pool) {
  auto text = app_state::load_app_state_document_text(pool, kAppSettingsDocumentKey);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<AppSettings>();
  auto settings = read_app_settings_json(**text);
  if (!settings) {
    return std::unexpected(
        app_state::document_parse_error(kAppSettingsDocumentKey, settings.error()));
  }
  return std::optional<AppSettings>(std::move(*settings));
}

std::expected<void, std::string> save_app_settings_document(const app_state::AppStatePool& pool,
                                                            const AppSettings& settings,
                                                            std::int64_t updated_at_ms) {
  // The writer cannot fail for any record, so there is no serialise error.
  return app_state::save_app_state_document_text(pool, kAppSettingsDocumentKey,
                                                 app_settings_to_json(settings), updated_at_ms);
}

AppSettings load_startup_app_settings(const app_state::AppStatePool& pool) {
  auto loaded = load_app_settings_document(pool);
  AppSettings settings = loaded && *loaded ? std::move(**loaded) : default_app_settings();
  return apply_startup_corrections(std::move(settings));
}

std::expected<AppSettings, std::string> read_app_settings_file(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) || error) return default_app_settings();
  auto text = read_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  return read_app_settings_json(*text);
}

}  // namespace zazava::settings
