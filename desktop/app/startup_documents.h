#pragma once

// Reading the stored documents at start-up. A missing document or one that
// cannot be read gives its default; the text of an unreadable document is
// first kept in a backup document beside it (key "<key>.unreadable.<hash>"),
// so that a start-up that then saves the default (app_settings always is)
// loses nothing the user could still recover. The same text is kept once.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json/record.h"
#include "desktop/app_state_db/app_state_db.h"

namespace zazava::app {

// What one start-up load found.
template <class T>
struct StartupDocument {
  std::optional<T> value;              // the record when stored and readable
  std::optional<std::string> failure;  // the load failure (read or parse)
  bool stored = false;                 // a row exists
};

// The backup key of an unreadable text: stable for the same text.
std::string unreadable_backup_key(std::string_view key, std::string_view text);

// Keeps `text` under its backup key and logs it; failures are only logged.
void keep_unreadable_document(const app_state::AppStatePool& pool, std::string_view key,
                              std::string_view text, std::string_view failure);

// A document that read well but that start-up still replaces by its default
// (its content was rejected): its stored text is kept the same way.
void keep_rejected_document(const app_state::AppStatePool& pool, std::string_view key,
                            std::string_view failure);

// Loads the stored text of `key`; empty optional when none is stored; the
// database's failure text otherwise.
std::expected<std::optional<std::string>, std::string> load_startup_document_text(
    const app_state::AppStatePool& pool, std::string_view key);

std::string startup_parse_failure(std::string_view key, std::string_view cause);

// A document whose stored text could not even be loaded (bytes that are not
// UTF-8, a failing read): its bytes as stored are kept under the backup key
// when they can be read at all, and the failure is logged either way.
void keep_unloadable_document(const app_state::AppStatePool& pool, std::string_view key,
                              std::string_view failure);

template <class T>
using DocumentReader = std::function<std::expected<T, std::string>(std::string_view)>;

// Reads the text found under `key` (none when no row exists) as start-up
// does: an unreadable text is kept under its backup key.
template <class T>
StartupDocument<T> read_startup_document(
    const app_state::AppStatePool& pool, std::string_view key,
    const std::optional<std::string>& text,
    const DocumentReader<T>& reader = [](std::string_view text) {
      return json::from_json<T>(text);
    }) {
  StartupDocument<T> result;
  if (!text) return result;
  result.stored = true;
  auto value = reader(*text);
  if (!value) {
    result.failure = startup_parse_failure(key, value.error());
    keep_unreadable_document(pool, key, *text, *result.failure);
    return result;
  }
  result.value = std::move(*value);
  return result;
}

template <class T>
StartupDocument<T> load_startup_document(
    const app_state::AppStatePool& pool, std::string_view key,
    const DocumentReader<T>& reader = [](std::string_view text) {
      return json::from_json<T>(text);
    }) {
  auto text = load_startup_document_text(pool, key);
  if (!text) {
    StartupDocument<T> result;
    result.failure = std::move(text.error());
    keep_unloadable_document(pool, key, *result.failure);
    return result;
  }
  return read_startup_document<T>(pool, key, *text, reader);
}

}  // namespace zazava::app
