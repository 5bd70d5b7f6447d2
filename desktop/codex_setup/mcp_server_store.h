#pragma once

// The user's list of MCP servers for the agent: the strict normalisation of
// an update (the first problem refuses the whole store), the lenient one of
// the stored document at start-up (a bad entry is dropped without a word),
// and the in-memory store of the application state with its saving.

#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/mcp_server_store_record.h"

namespace zazava::codex_setup {

using app_state::McpServerEntry;
using app_state::McpServerStore;

inline constexpr std::string_view kMcpServerStoreKey = "mcp_server_store";

// Every entry checked (name, reserved name, duplicates ignoring ASCII case,
// config, transport), trimmed and stamped with `now_ms`; entries sorted by
// name in byte order; version 1 and updatedAt `now_ms`.
std::expected<McpServerStore, std::string> normalize_mcp_server_store(McpServerStore store,
                                                                      std::uint64_t now_ms);

// The same rules per entry, but failing entries are dropped; stored order,
// stored timestamps and the stored updatedAt are kept; version 1.
McpServerStore normalize_loaded_mcp_server_store(McpServerStore store);

// The start-up load: the document normalised leniently, or the empty store
// when it is missing or cannot be read (the error is dropped). Blocking.
McpServerStore load_mcp_server_store(const app_state::AppStatePool& pool);

// The application state's store. copy() and replace() hold the lock only for
// the copy; update() runs whole updates one at a time, so that the document
// never ends up holding an older store than memory.
class McpServerStoreState {
 public:
  McpServerStoreState() = default;
  explicit McpServerStoreState(McpServerStore store) : store_(std::move(store)) {}
  McpServerStoreState(const McpServerStoreState&) = delete;
  McpServerStoreState& operator=(const McpServerStoreState&) = delete;

  McpServerStore copy() const;
  void replace(McpServerStore store);

  // The body of the command update_mcp_server_store (blocking: SQLite). On a
  // normalisation error nothing changes; on a save error the new store stays
  // in memory and the error text is the answer.
  std::expected<McpServerStore, std::string> update(McpServerStore incoming,
                                                    const app_state::AppStatePool& pool);

 private:
  mutable std::mutex lock_;
  McpServerStore store_;
  std::mutex update_lock_;
};

}  // namespace zazava::codex_setup
