#pragma once

// What the thread and turn code needs of the orchestration store: which
// threads are roots (conversations that may own work units) and which are the
// child threads of work units, the registration of a root, its archiving and
// the adoption of its first real title. The store's full model and runtime
// build on the same tables.
//
// Everything here blocks; run it on the blocking pool. None of it emits the
// front-end event "zazava://symphony-store-updated": callers do when an
// operation reports a change.

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/symphony/symphony_db.h"

namespace zazava::symphony {

inline constexpr std::string_view kPlaceholderRootTitle = "Conversation task";
inline constexpr std::string_view kStoreUpdatedEvent = "zazava://symphony-store-updated";

struct SymphonyRoot {
  std::string root_thread_id;
  std::string workspace_id;
  std::optional<std::string> workspace_path;
  std::string title;
  std::uint64_t created_at_ms = 0;
  std::uint64_t updated_at_ms = 0;
  std::optional<std::uint64_t> archived_at_ms;
};

struct SymphonyWorkUnitRef {
  std::string child_thread_id;
  std::string root_thread_id;
};

// The parts of the store the thread code reads.
struct SymphonyStoreView {
  std::vector<SymphonyRoot> roots;
  std::vector<SymphonyWorkUnitRef> work_units;

  bool is_work_unit_thread(std::string_view thread_id) const;
  const SymphonyRoot* find_root(std::string_view workspace_id, std::string_view thread_id) const;
  std::set<std::string, std::less<>> work_unit_thread_ids() const;
};

// Errors "Failed to load Symphony roots: {}", "Failed to load Symphony work units: {}".
std::expected<SymphonyStoreView, std::string> load_symphony_store(const SymphonyPool& pool);

// "{field} 不能为空" for a blank id.
std::string blank_field_error(std::string_view field);

// Makes the thread a root of the workspace unless it works for a work unit:
// a new root titled "Conversation task", or a root moved to this workspace;
// clears the rows kept under the thread's id as a work unit's child and
// journals 'root_registered', all in one transaction. True when it wrote.
std::expected<bool, std::string> register_symphony_root(const SymphonyPool& pool,
                                                        std::string_view workspace_id,
                                                        std::string_view thread_id);
std::expected<bool, std::string> ensure_symphony_root(const SymphonyPool& pool,
                                                      std::string_view workspace_id,
                                                      std::string_view root_thread_id,
                                                      std::string_view title, std::int64_t time_ms);

// Sets the archive time once, journals 'root_archived' and stamps the store.
// False for a blank id or a thread that is no root.
std::expected<bool, std::string> mark_symphony_root_archived(const SymphonyPool& pool,
                                                             std::string_view root_thread_id,
                                                             std::uint64_t time_ms);

// Gives a root that still carries the placeholder (or a blank title) a title
// derived from the message; journals 'root_title_adopted' and stamps the
// store. True when the title changed.
std::expected<bool, std::string> adopt_symphony_root_title(const SymphonyPool& pool,
                                                           std::string_view workspace_id,
                                                           std::string_view thread_id,
                                                           std::string_view message_text);

// White-space runs folded to one blank; at most 80 characters, a longer text
// cut to 77 and "..."; an empty one is "Conversation task".
std::string derive_thread_title(std::string_view text);

}  // namespace zazava::symphony
