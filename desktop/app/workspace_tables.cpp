#include "desktop/app/workspace_tables.h"

#include "desktop/app_state_db/workspace_table_queries.h"
#include "desktop/app_state_db/workspace_table_writes.h"

namespace zazava::app {

std::expected<WorkspaceMap, std::string> load_workspace_entries(
    const app_state::AppStatePool& pool) {
  return app_state::load_app_state_workspaces(pool);
}

std::expected<app_state::ThreadRoutingStore, std::string> load_thread_routing_store(
    const app_state::AppStatePool& pool) {
  auto routes = app_state::load_thread_routing_store(pool);
  if (!routes) return std::unexpected(std::move(routes.error()));
  return app_state::ThreadRoutingStore{std::move(*routes)};
}

std::expected<app_state::ThreadAccessStore, std::string> load_thread_access_store(
    const app_state::AppStatePool& pool) {
  auto entries = app_state::load_thread_access_store(pool);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return app_state::ThreadAccessStore{std::move(*entries)};
}

std::expected<void, std::string> upsert_workspace_and_thread_rows(
    const app_state::AppStatePool& pool, const app_state::WorkspaceEntry& workspace,
    const app_state::ThreadRoutingStore& routes, const app_state::ThreadAccessStore& access) {
  return app_state::upsert_workspace_entry(pool, workspace, routes.routes, access.entries);
}

}  // namespace zazava::app
