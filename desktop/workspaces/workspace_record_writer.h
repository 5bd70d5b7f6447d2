#pragma once

// The one way a workspace record changes. Every writer of a workspace (the
// workspace commands, the provider preference commands, a thread's access
// mode or runtime route) takes the workspace's turn and, within it, copies
// the record, changes the copy, writes it to the tables and only then puts
// the copy in memory. Two writers of one workspace therefore never write
// over each other's change, and memory never shows what the tables do not
// hold. Different workspaces do not wait for each other.
//
// Everything here blocks (the turn and the table write); callers run it on
// the blocking thread pool. No store lock is held while a turn is awaited.

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/util/guarded.h"
#include "desktop/app_state_db/app_state_db.h"
#include "desktop/app_state_db/thread_store_records.h"
#include "desktop/app_state_db/workspace_table_queries.h"

namespace zazava::workspaces {

// Changes a copy of a record; an error refuses the change.
using WorkspaceChange = std::function<std::expected<void, std::string>(app_state::WorkspaceEntry&)>;

// When the changed copy is written: always (the record's thread routes or
// access modes changed beside it), only when the copy differs, or never (the
// change only mirrors rows the caller wrote itself within the same turn).
enum class WriteWhen { always, changed, never };

class WorkspaceRecordWriter {
 public:
  WorkspaceRecordWriter(app_state::AppStatePool db,
                        util::Guarded<app_state::WorkspaceEntryMap>& workspaces,
                        util::Guarded<app_state::ThreadRoutingStore>& routes,
                        util::Guarded<app_state::ThreadAccessStore>& access);
  WorkspaceRecordWriter(const WorkspaceRecordWriter&) = delete;
  WorkspaceRecordWriter& operator=(const WorkspaceRecordWriter&) = delete;

  // A workspace's turn: other writers of that workspace wait while it lives.
  class Turn {
   public:
    const std::string& workspace_id() const { return workspace_id_; }

   private:
    friend class WorkspaceRecordWriter;
    Turn(std::string workspace_id, std::unique_lock<std::mutex> lock)
        : workspace_id_(std::move(workspace_id)), lock_(std::move(lock)) {}
    std::string workspace_id_;
    std::unique_lock<std::mutex> lock_;
  };

  Turn take_turn(std::string_view workspace_id);

  // Within `turn`: the record changed by `change`, written with the routes
  // and access modes of its threads, then published. A refused change or a
  // failed write leaves memory as it was. Error "workspace not found" when
  // the record is not (or no longer) in memory.
  std::expected<app_state::WorkspaceEntry, std::string> update(const Turn& turn,
                                                               const WorkspaceChange& change,
                                                               WriteWhen when = WriteWhen::always);
  // The same in a turn of its own.
  std::expected<app_state::WorkspaceEntry, std::string> update(std::string_view workspace_id,
                                                               const WorkspaceChange& change,
                                                               WriteWhen when = WriteWhen::always);

  // The ids of the records in memory now.
  std::vector<std::string> workspace_ids() const;

 private:
  app_state::AppStatePool db_;
  util::Guarded<app_state::WorkspaceEntryMap>& workspaces_;
  util::Guarded<app_state::ThreadRoutingStore>& routes_;
  util::Guarded<app_state::ThreadAccessStore>& access_;
  // One lock per workspace id ever written; a removed workspace's lock stays
  // so that a late writer still waits for the removal.
  util::Guarded<std::map<std::string, std::shared_ptr<std::mutex>, std::less<>>> turns_;
};

}  // namespace zazava::workspaces
