#include "desktop/app/startup_documents.h"

#include <fmt/format.h>

#include "common/log/log.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/document_store.h"

namespace zazava::app {
namespace {

// FNV-1a: stable across builds, enough to tell texts apart.
std::uint64_t text_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::string unreadable_backup_key(std::string_view key, std::string_view text) {
  return fmt::format("{}.unreadable.{:016x}", key, text_hash(text));
}

void keep_unreadable_document(const app_state::AppStatePool& pool, std::string_view key,
                              std::string_view text, std::string_view failure) {
  auto logger = log::logger("zazava_lib::state");
  const std::string backup_key = unreadable_backup_key(key, text);
  auto saved = app_state::save_app_state_document_text(pool, backup_key, text,
                                                       static_cast<std::int64_t>(now_ms()));
  if (!saved) {
    logger->warn(
        "[zazava startup] stored document replaced by its default; failed to keep its text key={} "
        "error={} backup_error={}",
        key, failure, saved.error());
    return;
  }
  logger->warn(
      "[zazava startup] stored document replaced by its default; kept its text key={} "
      "backup_key={} error={}",
      key, backup_key, failure);
}

void keep_rejected_document(const app_state::AppStatePool& pool, std::string_view key,
                            std::string_view failure) {
  auto text = app_state::load_app_state_document_text(pool, key);
  if (text && *text) keep_unreadable_document(pool, key, **text, failure);
}

void keep_unloadable_document(const app_state::AppStatePool& pool, std::string_view key,
                              std::string_view failure) {
  auto bytes = app_state::load_app_state_document_bytes(pool, key);
  if (bytes && *bytes) {
    keep_unreadable_document(pool, key, **bytes, failure);
    return;
  }
  log::logger("zazava_lib::state")
      ->warn(
          "[zazava startup] stored document replaced by its default; its text could not be read "
          "key={} error={} read_error={}",
          key, failure, bytes ? std::string("no row") : bytes.error());
}

std::expected<std::optional<std::string>, std::string> load_startup_document_text(
    const app_state::AppStatePool& pool, std::string_view key) {
  return app_state::load_app_state_document_text(pool, key);
}

std::string startup_parse_failure(std::string_view key, std::string_view cause) {
  return app_state::document_parse_error(key, cause);
}

}  // namespace zazava::app
