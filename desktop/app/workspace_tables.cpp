#include "desktop/app/workspace_tables.h"

namespace zazava::app {

std::expected<WorkspaceMap, std::string> load_workspace_entries(const app_state::AppStatePool&) {
  return std::unexpected(std::string(kWorkspaceTablesUnavailable));
}

std::expected<app_state::ThreadRoutingStore, std::string> load_thread_routing_store(
    const app_state::AppStatePool&) {
  return std::unexpected(std::string(kWorkspaceTablesUnavailable));
}

std::expected<app_state::ThreadAccessStore, std::string> load_thread_access_store(
    const app_state::AppStatePool&) {
  return std::unexpected(std::string(kWorkspaceTablesUnavailable));
}

std::expected<void, std::string> upsert_workspace_and_thread_rows(
    const app_state::AppStatePool&, const app_state::WorkspaceEntry&,
    const app_state::ThreadRoutingStore&, const app_state::ThreadAccessStore&) {
  return std::unexpected(std::string(kWorkspaceTablesUnavailable));
}

std::string strip_verbatim_path_prefix(std::string_view path) {
  constexpr std::string_view kUncPrefix = R"(\\?\UNC\)";
  constexpr std::string_view kPrefix = R"(\\?\)";
  if (path.starts_with(kUncPrefix)) return R"(\\)" + std::string(path.substr(kUncPrefix.size()));
  if (path.starts_with(kPrefix)) return std::string(path.substr(kPrefix.size()));
  return std::string(path);
}

}  // namespace zazava::app
