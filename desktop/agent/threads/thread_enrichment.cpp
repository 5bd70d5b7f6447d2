#include "desktop/agent/threads/thread_enrichment.h"

#include "desktop/agent/threads/thread_answers.h"

#include "common/json/record.h"
#include "common/util/clock.h"
#include "desktop/app_state_db/thread_access_entries.h"
#include "desktop/app_state_db/thread_row_writes.h"
#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"
#include "desktop/codex_setup/blocking_call.h"

namespace zazava::agent {
namespace {

std::optional<std::string> text_member(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string(value->get_string());
}

boost::json::value text_or_null(const std::optional<std::string>& text) {
  return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

boost::json::object root_json(const symphony::SymphonyRoot& root) {
  boost::json::object object;
  object["rootThreadId"] = root.root_thread_id;
  object["workspaceId"] = root.workspace_id;
  object["workspacePath"] = text_or_null(root.workspace_path);
  object["title"] = root.title;
  object["createdAt"] = root.created_at_ms;
  object["updatedAt"] = root.updated_at_ms;
  object["archivedAt"] =
      root.archived_at_ms ? boost::json::value(*root.archived_at_ms) : boost::json::value(nullptr);
  return object;
}

}  // namespace

ThreadSymphonyInfo thread_symphony_info(const symphony::SymphonyStoreView& store,
                                        std::string workspace_id) {
  ThreadSymphonyInfo info;
  info.child_thread_ids = store.work_unit_thread_ids();
  info.attach_fields = [store, workspace_id = std::move(workspace_id)](boost::json::object& entry,
                                                                       std::string_view thread_id) {
    attach_thread_symphony_fields(entry, ThreadSymphonyInfo{}, thread_id);
    if (const auto* root = store.find_root(workspace_id, thread_id))
      entry["symphonyRoot"] = root_json(*root);
  };
  return info;
}

std::uint64_t agent_thread_time(const boost::json::value* value) {
  return non_negative_integer(value);
}

boost::asio::awaitable<std::expected<void, std::string>> enrich_thread_payload(
    ThreadAppState& state, std::string workspace_id, std::string origin,
    boost::json::object& thread) {
  auto id = text_member(thread, "id");
  if (!id) co_return std::expected<void, std::string>{};
  app_state::ThreadIndexRecord record;
  record.thread_id = *id;
  record.cwd = text_member(thread, "cwd").value_or("");
  record.rollout_path = text_member(thread, "path");
  record.name = text_member(thread, "name");
  record.preview = text_member(thread, "preview");
  record.model_provider = text_member(thread, "modelProvider");
  record.created_at_ms = agent_thread_time(thread.if_contains("createdAt"));
  record.updated_at_ms = agent_thread_time(thread.if_contains("updatedAt"));
  record.forked_from_id = text_member(thread, "forkedFromId");
  record.last_synced_at_ms = now_ms();

  struct Stored {
    std::optional<app_state::WorkspaceThreadView> view;
    symphony::SymphonyStoreView symphony;
  };
  auto blocking_work = [&state, record, workspace_id,
                        origin]() -> std::expected<Stored, std::string> {
    if (auto indexed = app_state::upsert_thread_index_record(state.app_state_db, record); !indexed)
      return std::unexpected(indexed.error());
    if (auto member = app_state::record_workspace_thread_opened(state.app_state_db, workspace_id,
                                                                record.thread_id, origin, now_ms());
        !member)
      return std::unexpected(member.error());
    auto views = app_state::list_workspace_thread_views(state.app_state_db, workspace_id);
    if (!views) return std::unexpected(views.error());
    Stored out;
    for (auto& view : *views) {
      if (view.thread_id == record.thread_id) out.view = std::move(view);
    }
    auto store = symphony::load_symphony_store(state.symphony_db);
    if (!store) return std::unexpected(store.error());
    out.symphony = std::move(*store);
    return out;
  };
  auto stored = co_await codex_setup::run_blocking(state.blocking, std::move(blocking_work));
  if (!stored) co_return std::unexpected(stored.error());

  const auto& view = stored->view;
  auto field = [&](const std::optional<std::string> app_state::WorkspaceThreadView::*member) {
    return view ? text_or_null((*view).*member) : boost::json::value(nullptr);
  };
  thread["preferredProfileId"] = field(&app_state::WorkspaceThreadView::preferred_profile_id);
  thread["providerId"] = field(&app_state::WorkspaceThreadView::route_provider_id);
  thread["supplierId"] = field(&app_state::WorkspaceThreadView::route_supplier_id);
  thread["routeSessionProfileId"] =
      field(&app_state::WorkspaceThreadView::route_session_profile_id);
  thread["modelId"] = field(&app_state::WorkspaceThreadView::route_model_id);
  thread["serviceTier"] = field(&app_state::WorkspaceThreadView::route_service_tier);
  thread["realProviderOverride"] = field(&app_state::WorkspaceThreadView::real_provider_override);
  {
    auto access = state.thread_access.lock();
    auto entry = app_state::find_thread_access_entry(*access, workspace_id, *id);
    thread["accessMode"] = entry ? boost::json::value(entry->access_mode) : nullptr;
  }
  thread["workspaceThread"] = view ? json::to_value(*view) : boost::json::value(nullptr);
  attach_thread_symphony_fields(thread, thread_symphony_info(stored->symphony, workspace_id), *id);
  co_return std::expected<void, std::string>{};
}

boost::asio::awaitable<std::expected<void, std::string>> register_thread_symphony_root(
    ThreadAppState& state, std::string workspace_id, std::string thread_id) {
  auto registration = [&state, workspace_id, thread_id] {
    return symphony::register_symphony_root(state.symphony_db, workspace_id, thread_id);
  };
  auto registered = co_await codex_setup::run_blocking(state.blocking, std::move(registration));
  if (!registered) co_return std::unexpected(registered.error());
  if (*registered) state.windows.emit_signal(symphony::kStoreUpdatedEvent);
  co_return std::expected<void, std::string>{};
}

}  // namespace zazava::agent
