#pragma once

// The thread access store's entries: the three access modes and the normal
// form of any text, lookup by (workspace, thread), replace-or-insert.

#include <optional>
#include <string>
#include <string_view>

#include "desktop/app_state_db/thread_store_records.h"

namespace zazava::app_state {

inline constexpr std::string_view kAccessModeDefault = "default";
inline constexpr std::string_view kAccessModeFullAccess = "full-access";
inline constexpr std::string_view kAccessModeReadOnly = "read-only";

// Trimmed and ASCII lower-cased: "full-access" and "read-only" stay, any
// other text (or none) is "default".
std::string normalize_thread_access_mode(std::optional<std::string_view> mode);

// A copy of the entry of exactly this workspace and thread id.
std::optional<ThreadAccessEntry> find_thread_access_entry(const ThreadAccessStore& store,
                                                          std::string_view workspace_id,
                                                          std::string_view thread_id);

// Normalises the entry's mode, stamps it now, replaces any entry of the same
// key and keeps the list newest first (stable).
void upsert_thread_access_entry(ThreadAccessStore& store, ThreadAccessEntry entry);

}  // namespace zazava::app_state
