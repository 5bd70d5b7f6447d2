#pragma once

// The keyed JSON documents of app-state.sqlite (table app_documents): one
// compact JSON text per key with the time of its last save. Most stores of
// the program persist through this.
//
// The store keeps no cache and takes no lock: each call is one statement on a
// pooled connection, and a save is one upsert statement, so it is applied
// whole or not at all (SQLite runs it as its own transaction). An owner that
// loads, changes and saves a document serialises that sequence under its own
// lock. Documents are never deleted.
//
// Keys are trimmed of Unicode white space before they reach SQL and compare
// exactly otherwise.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json/record.h"
#include "common/text/unicode_text.h"
#include "desktop/app_state_db/app_state_db.h"

namespace zazava::app_state {

// The stored JSON text of `key`, or none when no row has the key. Errors:
// "Failed to read app-state document `{key}`: ..." (statement) and "Failed to
// decode app-state document `{key}` row: ..." (the column is not UTF-8 text),
// showing the key as passed.
std::expected<std::optional<std::string>, std::string> load_app_state_document_text(
    const AppStatePool& pool, std::string_view key);

// The stored bytes of `key` as they are, valid UTF-8 or not (for keeping a
// damaged document before it is replaced), or none when no row has the key.
// Error: "Failed to read app-state document `{key}`: ...".
std::expected<std::optional<std::string>, std::string> load_app_state_document_bytes(
    const AppStatePool& pool, std::string_view key);

// Replaces the document of `key` with `json` (already compact) and its time.
// Errors: "app-state document key is required" (blank key; nothing touched)
// and "Failed to write app-state document `{trimmed key}`: ...".
std::expected<void, std::string> save_app_state_document_text(const AppStatePool& pool,
                                                              std::string_view key,
                                                              std::string_view json,
                                                              std::int64_t updated_at_ms);

std::string document_parse_error(std::string_view key, std::string_view cause);
inline constexpr std::string_view kDocumentKeyRequired = "app-state document key is required";

// The document of `key` read as a T (its field table or codec), or none when
// no row has the key. Besides the errors of load_app_state_document_text:
// "Failed to parse app-state document `{key}` JSON: ..." when the text is not
// one JSON value of T's form; the stored row is left as it is.
template <class T>
std::expected<std::optional<T>, std::string> load_app_state_document(const AppStatePool& pool,
                                                                     std::string_view key) {
  auto text = load_app_state_document_text(pool, key);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<T>();
  auto value = json::from_json<T>(**text);
  if (!value) return std::unexpected(document_parse_error(key, value.error()));
  return std::optional<T>(std::move(*value));
}

// One document of a save of several: its key and compact JSON text.
struct DocumentText {
  std::string key;
  std::string json;
};

// Writes every document in one transaction, all with `updated_at_ms`:
// either all change or none does. Errors: "app-state document key is
// required" (before anything is written), "Failed to start app-state
// document transaction: ...", "Failed to write app-state document `{key}` in
// transaction: ...", "Failed to commit app-state document transaction: ...".
std::expected<void, std::string> save_app_documents(const AppStatePool& pool,
                                                    const std::vector<DocumentText>& documents,
                                                    std::int64_t updated_at_ms);

// Stores `value` as compact JSON under `key`, replacing the whole document.
// Pass the current time (now_ms) as `updated_at_ms`.
template <class T>
std::expected<void, std::string> save_app_state_document(const AppStatePool& pool,
                                                         std::string_view key, const T& value,
                                                         std::int64_t updated_at_ms) {
  // A blank key is refused before anything is written out.
  if (text::trim_white_space(key).empty()) {
    return std::unexpected(std::string(kDocumentKeyRequired));
  }
  return save_app_state_document_text(pool, key, json::to_json(value), updated_at_ms);
}

}  // namespace zazava::app_state
