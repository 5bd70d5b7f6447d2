#include "desktop/workspaces/workspace_record_writer.h"

#include "desktop/app_state_db/workspace_table_writes.h"

namespace zazava::workspaces {

WorkspaceRecordWriter::WorkspaceRecordWriter(
    app_state::AppStatePool db, util::Guarded<app_state::WorkspaceEntryMap>& workspaces,
    util::Guarded<app_state::ThreadRoutingStore>& routes,
    util::Guarded<app_state::ThreadAccessStore>& access)
    : db_(std::move(db)), workspaces_(workspaces), routes_(routes), access_(access) {}

WorkspaceRecordWriter::Turn WorkspaceRecordWriter::take_turn(std::string_view workspace_id) {
  std::shared_ptr<std::mutex> mutex;
  {
    auto turns = turns_.lock();
    auto& slot = (*turns)[std::string(workspace_id)];
    if (!slot) slot = std::make_shared<std::mutex>();
    mutex = slot;
  }
  // The map's lock is let go first: a writer waiting here holds nothing.
  // The mutex lives as long as the map's entry, which is never erased.
  return Turn(std::string(workspace_id), std::unique_lock(*mutex));
}

std::expected<app_state::WorkspaceEntry, std::string> WorkspaceRecordWriter::update(
    const Turn& turn, const WorkspaceChange& change, WriteWhen when) {
  const std::string& id = turn.workspace_id();
  app_state::WorkspaceEntry before;
  {
    auto map = workspaces_.lock();
    auto found = map->find(id);
    if (found == map->end()) return std::unexpected(std::string("workspace not found"));
    before = found->second;
  }
  app_state::WorkspaceEntry after = before;
  if (auto changed = change(after); !changed) return std::unexpected(std::move(changed.error()));
  if (when == WriteWhen::changed && after == before) return after;
  if (when != WriteWhen::never) {
    // Taken inside the turn: a route or access change made before it is in
    // this write, one made after it is followed by a write of its own.
    const auto routes = routes_.copy().routes;
    const auto access = access_.copy().entries;
    if (auto written = app_state::upsert_workspace_entry(db_, after, routes, access); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  auto map = workspaces_.lock();
  // A workspace removed meanwhile stays removed; its row goes in the
  // removal's own turn.
  if (auto found = map->find(id); found != map->end()) found->second = after;
  return after;
}

std::expected<app_state::WorkspaceEntry, std::string> WorkspaceRecordWriter::update(
    std::string_view workspace_id, const WorkspaceChange& change, WriteWhen when) {
  const Turn turn = take_turn(workspace_id);
  return update(turn, change, when);
}

std::vector<std::string> WorkspaceRecordWriter::workspace_ids() const {
  std::vector<std::string> ids;
  auto map = workspaces_.lock();
  ids.reserve(map->size());
  for (const auto& [id, entry] : *map)
    ids.push_back(id);
  return ids;
}

}  // namespace zazava::workspaces
