// The workspace thread scan: the agent's threads of a workspace folder
// (exact) or of its subfolders (subtree), found page by page through
// "thread/list", recorded in the thread tables and reported as events.

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>

#include "common/log/log.h"
#include "common/text/unicode_text.h"
#include "common/util/clock.h"
#include "common/util/random_id.h"
#include "desktop/agent/runtime/session_profile_rules.h"
#include "desktop/agent/runtime/thread_list_params.h"
#include "desktop/agent/session/app_server_io.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/app_state_db/workspace_scan_bookkeeping.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/workspaces/workspaces.h"

namespace zazava::workspaces {
namespace {

using app_state::ThreadIndexRecord;
using app_state::WorkspaceThreadRecord;

constexpr int kScanPageSize = 100;
constexpr std::string_view kLookupSessionProfile = "lookup::__default__";

std::uint32_t saturating_add(std::uint32_t counter, std::size_t amount) {
  const std::uint64_t sum = std::uint64_t(counter) + amount;
  return sum > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<std::uint32_t>(sum);
}

// A string member that is not blank after trimming, trimmed.
std::optional<std::string> trimmed_text(const boost::json::object& item, std::string_view key) {
  const auto* value = item.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return text::trim_to_optional(std::string_view(value->get_string()));
}

// A string member as it is (an empty one included).
std::optional<std::string> text_member(const boost::json::object& item, std::string_view key) {
  const auto* value = item.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

// A non-negative whole JSON number; anything else is 0.
std::uint64_t time_member(const boost::json::object& item, std::string_view key) {
  const auto* value = item.if_contains(key);
  if (value == nullptr) return 0;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0) return value->get_int64();
  return 0;
}

std::optional<boost::json::value> optional_json(const std::optional<std::string>& text) {
  if (!text) return boost::json::value(nullptr);
  return boost::json::value(*text);
}

}  // namespace

// The index record of an agent thread object, or none without a usable id
// and cwd.
std::optional<ThreadIndexRecord> thread_index_record_from_agent_thread(
    const boost::json::object& item, std::uint64_t page_time) {
  auto id = trimmed_text(item, "id");
  auto cwd = trimmed_text(item, "cwd");
  if (!id || !cwd) return std::nullopt;
  ThreadIndexRecord record;
  record.thread_id = std::move(*id);
  record.cwd = std::move(*cwd);
  record.rollout_path = text_member(item, "path");
  record.name = text_member(item, "name");
  record.preview = text_member(item, "preview");
  record.model_provider = text_member(item, "modelProvider");
  record.created_at_ms = time_member(item, "createdAt");
  record.updated_at_ms = time_member(item, "updatedAt");
  record.forked_from_id = text_member(item, "forkedFromId");
  record.last_synced_at_ms = page_time;
  return record;
}

// The agent's thread object with the row's route and profile added.
boost::json::object workspace_thread_scan_thread_json(boost::json::object item,
                                                      const WorkspaceThreadRecord& row) {
  item["preferredProfileId"] = *optional_json(row.preferred_profile_id);
  item["providerId"] = *optional_json(row.route_provider_id);
  item["supplierId"] = *optional_json(row.route_supplier_id);
  item["routeSessionProfileId"] = *optional_json(row.route_session_profile_id);
  item["modelId"] = *optional_json(row.route_model_id);
  item["realProviderOverride"] = *optional_json(row.real_provider_override);
  item["imported"] = row.state != app_state::kThreadStateRemoved;
  return item;
}

struct Workspaces::ScanJob {
  app_state::WorkspaceEntry entry;
  std::string job_id;
  ScanScope scope = ScanScope::exact;
  agent::SessionPtr session;
  std::uint32_t processed = 0;
  std::uint32_t matched = 0;
  std::uint32_t imported = 0;
  std::optional<std::string> cursor;
  IdSet skip;
  std::unordered_map<std::string, WorkspaceThreadRecord> rows;
  std::vector<app_state::WorkspaceThreadDiscoveryRecord> discovered;
  std::unordered_set<std::string> discovered_ids;

  WorkspaceThreadScanEvent event(std::string_view phase) const {
    WorkspaceThreadScanEvent out;
    out.job_id = job_id;
    out.workspace_id = entry.id;
    out.scope = std::string(scan_scope_text(scope));
    out.phase = std::string(phase);
    out.processed = processed;
    out.matched = matched;
    out.imported = imported;
    return out;
  }
};

void Workspaces::emit_scan_event(WorkspaceThreadScanEvent event) const {
  event.emitted_at = now_ms();
  events_.emit(kWorkspaceThreadScanEvent, event);
}

Task<WorkspaceThreadScanStart> Workspaces::scan_workspace_subdirectory_threads(
    std::string workspace_id) {
  co_return co_await start_workspace_thread_scan(std::move(workspace_id), ScanScope::subtree);
}

Task<WorkspaceThreadScanStart> Workspaces::start_workspace_thread_scan(std::string workspace_id,
                                                                       ScanScope scope) {
  auto entry = find_workspace(workspace_id);
  if (!entry) co_return std::unexpected(std::move(entry.error()));
  co_return co_await start_scan_with(std::move(*entry), scope);
}

Task<WorkspaceThreadScanStart> Workspaces::start_scan_with(app_state::WorkspaceEntry entry,
                                                           ScanScope scope) {
  const std::string key =
      fmt::format("{}::{}", text::trim_white_space(entry.id), scan_scope_text(scope));
  WorkspaceThreadScanStart start{random_uuid_v4(), entry.id, std::string(scan_scope_text(scope)),
                                 "started"};
  if (!stores_.scans_running.lock()->insert(key).second) {
    start.status = "alreadyRunning";
    co_return start;
  }
  WorkspaceThreadScanEvent started;
  started.job_id = start.job_id;
  started.workspace_id = entry.id;
  started.scope = start.scope;
  started.phase = "started";
  emit_scan_event(std::move(started));
  asio::co_spawn(
      executor_,
      [self = shared_from_this(), entry = std::move(entry), job_id = start.job_id, key,
       scope]() mutable -> asio::awaitable<void> {
        co_await self->run_scan_task(std::move(entry), std::move(job_id), std::move(key), scope);
      },
      asio::detached);
  co_return start;
}

asio::awaitable<void> Workspaces::run_scan_task(app_state::WorkspaceEntry entry, std::string job_id,
                                                std::string scan_key, ScanScope scope) {
  auto finished = co_await run_workspace_thread_scan_job(entry, job_id, scope);
  if (finished) {
    emit_scan_event(std::move(*finished));
  } else {
    WorkspaceThreadScanEvent failed;
    failed.job_id = job_id;
    failed.workspace_id = entry.id;
    failed.scope = std::string(scan_scope_text(scope));
    failed.phase = "failed";
    failed.error = finished.error();
    emit_scan_event(std::move(failed));
  }
  stores_.scans_running.lock()->erase(scan_key);
}

Task<std::pair<agent::SessionPtr, bool>> Workspaces::acquire_thread_lookup_session(
    const app_state::WorkspaceEntry& entry) {
  if (!sessions()) co_return std::unexpected(std::string("agent sessions are not available"));
  for (auto& [key, session] : sessions()->registry().snapshot()) {
    if (session && session->workspace_id() == entry.id &&
        session->profile_id() != kLookupSessionProfile &&
        co_await agent::workspace_session_alive(session)) {
      co_return std::pair{session, false};
    }
  }
  auto started = co_await sessions()->session_for_workspace_command(
      std::string(kLookupSessionProfile), entry.id);
  if (!started) co_return std::unexpected(std::move(started.error()));
  co_return std::pair{*started, true};
}

Task<WorkspaceThreadScanEvent> Workspaces::run_workspace_thread_scan_job(
    const app_state::WorkspaceEntry& entry, const std::string& job_id, ScanScope scope) {
  ScanJob job;
  job.entry = entry;
  job.job_id = job_id;
  job.scope = scope;
  if (scope == ScanScope::exact) {
    auto work15 = [this, &entry] {
      return app_state::read_initial_exact_scan_completed_at(stores_.db, entry.id);
    };
    auto completed = co_await run_blocking(std::move(work15));
    if (!completed) co_return std::unexpected(std::move(completed.error()));
    if (*completed) co_return job.event("completed");
  }
  auto load_rows = [this, &entry] {
    return app_state::list_workspace_thread_records(stores_.db, entry.id);
  };
  auto rows = co_await run_blocking(std::move(load_rows));
  if (!rows) co_return std::unexpected(std::move(rows.error()));
  for (auto& row : *rows) {
    std::string id = row.thread_id;
    job.rows.insert_or_assign(std::move(id), std::move(row));
  }
  auto load_skip = [this] { return services_.symphony_child_thread_ids(); };
  auto skip = co_await run_blocking(std::move(load_skip));
  if (!skip) co_return std::unexpected(std::move(skip.error()));
  job.skip = std::move(*skip);
  auto lookup = co_await acquire_thread_lookup_session(entry);
  if (!lookup) co_return std::unexpected(std::move(lookup.error()));
  job.session = lookup->first;

  auto passed = co_await run_scan_pass(job);
  if (lookup->second) {
    const std::string key = lookup->first->session_key();
    sessions()->registry().remove_if_same(key, lookup->first);
    (void)co_await agent::close_app_server_session(lookup->first);
  }
  job.session.reset();
  if (!passed) co_return std::unexpected(std::move(passed.error()));

  const auto now = static_cast<std::int64_t>(now_ms());
  auto work16 = [this, &job, now]() -> Outcome {
    if (job.scope == ScanScope::subtree) {
      return app_state::mark_workspace_subtree_scan_completed(stores_.db, job.entry.id, now);
    }
    auto replaced =
        app_state::replace_workspace_thread_discovery(stores_.db, job.entry.id, job.discovered);
    if (!replaced) return replaced;
    return app_state::mark_workspace_exact_scan_completed(stores_.db, job.entry.id, now);
  };
  auto recorded = co_await run_blocking(std::move(work16));
  if (!recorded) co_return std::unexpected(std::move(recorded.error()));
  co_return job.event("completed");
}

Task<> Workspaces::run_scan_pass(ScanJob& job) {
  const bool exact = job.scope == ScanScope::exact;
  const std::string workspace_key = app_state::normalize_path_key(job.entry.path);
  while (true) {
    boost::json::object params;
    params["cursor"] = job.cursor ? boost::json::value(*job.cursor) : boost::json::value(nullptr);
    params["limit"] = kScanPageSize;
    params["sortKey"] = "updated_at";
    if (exact) params["cwd"] = job.entry.path;
    agent::ask_every_model_provider(params);
    auto reply = co_await agent::send_session_request(job.session, "thread/list", params);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    if (const auto* error =
            reply->is_object() ? reply->as_object().if_contains("error") : nullptr) {
      const auto* message =
          error->is_object() ? error->as_object().if_contains("message") : nullptr;
      co_return std::unexpected(message && message->is_string() ? std::string(message->get_string())
                                                                : boost::json::serialize(*error));
    }
    const boost::json::object* result = nullptr;
    if (reply->is_object()) {
      if (const auto* value = reply->as_object().if_contains("result")) result = value->if_object();
    }
    const boost::json::array* items = nullptr;
    job.cursor.reset();
    if (result != nullptr) {
      if (const auto* data = result->if_contains("data")) items = data->if_array();
      if (auto next = trimmed_text(*result, "nextCursor")) {
        job.cursor = std::string(result->at("nextCursor").get_string());
      }
    }
    job.processed = saturating_add(job.processed, items ? items->size() : 0);
    const std::uint64_t page_time = now_ms();

    std::vector<ThreadIndexRecord> index_batch;
    std::vector<WorkspaceThreadRecord> row_batch;
    std::vector<boost::json::object> page_threads;
    for (const auto& value : items ? *items : boost::json::array{}) {
      const auto* item = value.if_object();
      if (item == nullptr) continue;
      auto record = thread_index_record_from_agent_thread(*item, page_time);
      if (!record || job.skip.contains(record->thread_id)) continue;
      const bool belongs =
          exact ? app_state::normalize_path_key(record->cwd) == workspace_key
                : app_state::path_key_is_strictly_inside(job.entry.path, record->cwd);
      if (!belongs) continue;

      auto existing = job.rows.find(record->thread_id);
      WorkspaceThreadRecord row;
      if (existing != job.rows.end()) {
        row = existing->second;
      } else {
        row.workspace_id = job.entry.id;
        row.thread_id = record->thread_id;
        row.state = std::string(app_state::kThreadStateActive);
        row.origin =
            std::string(exact ? app_state::kOriginInitialExactScan : app_state::kOriginSubtreeScan);
        row.first_added_at_ms = page_time;
        row.state_changed_at_ms = page_time;
      }
      row.workspace_id = job.entry.id;
      row.last_scanned_at_ms = page_time;
      row.updated_at_ms = page_time;
      job.matched = saturating_add(job.matched, 1);
      if (existing == job.rows.end()) job.imported = saturating_add(job.imported, 1);
      // A thread the agent lists twice is discovered once.
      if (job.discovered_ids.insert(record->thread_id).second) {
        job.discovered.push_back({job.entry.id, record->thread_id,
                                  std::string(exact ? app_state::kDiscoveredByExactCwd
                                                    : app_state::kDiscoveredBySubtreeScan),
                                  static_cast<std::int64_t>(page_time)});
      }
      if (row.state != app_state::kThreadStateRemoved) {
        page_threads.push_back(workspace_thread_scan_thread_json(*item, row));
      }
      job.rows.insert_or_assign(record->thread_id, row);
      index_batch.push_back(std::move(*record));
      row_batch.push_back(std::move(row));
    }
    if (!row_batch.empty()) {
      auto work17 = [this, &index_batch, &row_batch] {
        return app_state::batch_upsert_scanned_threads(stores_.db, index_batch, row_batch);
      };
      auto written = co_await run_blocking(std::move(work17));
      if (!written) co_return written;
    }
    WorkspaceThreadScanEvent progress = job.event("progress");
    progress.threads = std::move(page_threads);
    emit_scan_event(std::move(progress));
    if (!job.cursor) co_return Outcome{};
    // Let other tasks run between pages of a long scan.
    co_await asio::post(executor_, asio::use_awaitable);
  }
}

}  // namespace zazava::workspaces
