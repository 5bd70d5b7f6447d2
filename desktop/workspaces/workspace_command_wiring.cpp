#include "desktop/workspaces/workspace_command_wiring.h"

#include <filesystem>

#include "common/text/unicode_text.h"
#include "desktop/app_state_db/workspace_paths.h"
#include "desktop/workspaces/open_targets.h"
#include "desktop/workspaces/workspace_files.h"

namespace zazava::workspaces {
namespace {

namespace fs = std::filesystem;

struct AddWorkspaceArgs {
  std::string path;
  std::optional<std::string> codex_bin, profile_id, supplier_id, real_provider_override;
};
struct RouteArgs {
  std::string id;
  std::optional<std::string> profile_id, supplier_id, real_provider_override, session_profile_id;
};
struct ReconnectArgs {
  std::string id;
  std::optional<std::string> profile_id, supplier_id, real_provider_override, session_profile_id,
      cancel_thread_id;
};
struct WorkspaceIdArgs {
  std::string workspace_id;
};
struct RenameArgs {
  std::string workspace_id;
  std::string name;
};
struct PinArgs {
  std::string workspace_id;
  bool pinned = false;
};
struct ThreadArgs {
  std::string workspace_id;
  std::string thread_id;
};
struct CacheArgs {
  app_state::ThreadListCacheStore store;
};
struct ReadFileArgs {
  std::string workspace_id;
  std::string path;
};
struct SaveImageArgs {
  std::optional<std::string> source_path, image_data;
  std::string target_path;
};
struct OpenTargetArgs {
  std::string workspace_id;
  std::string target_id;
};

RouteSelection selection(const RouteArgs& args) {
  return {args.profile_id, args.supplier_id, args.real_provider_override, args.session_profile_id};
}

// The workspace's folder for the file commands, as stored.
std::expected<fs::path, std::string> workspace_root(const Workspaces& workspaces,
                                                    const std::string& id) {
  auto entry = workspaces.find_workspace(id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  return fs::path(entry->path);
}

// The workspace's folder for the open-in commands: it must exist.
std::expected<std::string, std::string> open_target_path(const Workspaces& workspaces,
                                                         const std::string& id) {
  auto entry = workspaces.find_workspace(id);
  if (!entry) return std::unexpected(std::move(entry.error()));
  const std::string path = app_state::strip_verbatim_path_prefix(entry->path);
  std::error_code error;
  (void)fs::status(path, error);
  if (error) return std::unexpected("workspace path does not exist: " + path);
  return path;
}

ImageArtifactPlaces image_places(const Workspaces& workspaces, const ChosenSaveFolders& chosen) {
  ImageArtifactPlaces places;
  for (const auto& info : workspaces.list_workspaces()) {
    std::error_code error;
    const fs::path root = fs::canonical(info.path, error);
    if (error) continue;
    places.writable_folders.push_back(root);
    places.source_folders.push_back(root);
  }
  for (auto& folder : chosen.folders())
    places.writable_folders.push_back(folder);
  if (auto generated = codex_generated_images_folder()) {
    std::error_code error;
    const fs::path canonical = fs::canonical(*generated, error);
    if (!error) places.source_folders.push_back(canonical);
  }
  return places;
}

}  // namespace
}  // namespace zazava::workspaces

namespace zazava::json {
using namespace zazava::workspaces;
template <>
struct RecordTraits<AddWorkspaceArgs> {
  static constexpr std::string_view name = "AddWorkspaceArgs";
  static constexpr auto fields = std::tuple{
      field("path", &AddWorkspaceArgs::path), field("codexBin", &AddWorkspaceArgs::codex_bin),
      field("profileId", &AddWorkspaceArgs::profile_id),
      field("supplierId", &AddWorkspaceArgs::supplier_id),
      field("realProviderOverride", &AddWorkspaceArgs::real_provider_override)};
};
template <>
struct RecordTraits<RouteArgs> {
  static constexpr std::string_view name = "RouteArgs";
  static constexpr auto fields =
      std::tuple{field("id", &RouteArgs::id), field("profileId", &RouteArgs::profile_id),
                 field("supplierId", &RouteArgs::supplier_id),
                 field("realProviderOverride", &RouteArgs::real_provider_override),
                 field("sessionProfileId", &RouteArgs::session_profile_id)};
};
template <>
struct RecordTraits<ReconnectArgs> {
  static constexpr std::string_view name = "ReconnectArgs";
  static constexpr auto fields =
      std::tuple{field("id", &ReconnectArgs::id),
                 field("profileId", &ReconnectArgs::profile_id),
                 field("supplierId", &ReconnectArgs::supplier_id),
                 field("realProviderOverride", &ReconnectArgs::real_provider_override),
                 field("sessionProfileId", &ReconnectArgs::session_profile_id),
                 field("cancelThreadId", &ReconnectArgs::cancel_thread_id)};
};
template <>
struct RecordTraits<WorkspaceIdArgs> {
  static constexpr std::string_view name = "WorkspaceIdArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &WorkspaceIdArgs::workspace_id)};
};
template <>
struct RecordTraits<RenameArgs> {
  static constexpr std::string_view name = "RenameArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &RenameArgs::workspace_id), field("name", &RenameArgs::name)};
};
template <>
struct RecordTraits<PinArgs> {
  static constexpr std::string_view name = "PinArgs";
  static constexpr auto fields =
      std::tuple{field("workspaceId", &PinArgs::workspace_id), field("pinned", &PinArgs::pinned)};
};
template <>
struct RecordTraits<ThreadArgs> {
  static constexpr std::string_view name = "ThreadArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &ThreadArgs::workspace_id),
                                            field("threadId", &ThreadArgs::thread_id)};
};
template <>
struct RecordTraits<CacheArgs> {
  static constexpr std::string_view name = "CacheArgs";
  static constexpr auto fields = std::tuple{field("store", &CacheArgs::store)};
};
template <>
struct RecordTraits<ReadFileArgs> {
  static constexpr std::string_view name = "ReadFileArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &ReadFileArgs::workspace_id),
                                            field("path", &ReadFileArgs::path)};
};
template <>
struct RecordTraits<SaveImageArgs> {
  static constexpr std::string_view name = "SaveImageArgs";
  static constexpr auto fields = std::tuple{field("sourcePath", &SaveImageArgs::source_path),
                                            field("imageData", &SaveImageArgs::image_data),
                                            field("targetPath", &SaveImageArgs::target_path)};
};
template <>
struct RecordTraits<OpenTargetArgs> {
  static constexpr std::string_view name = "OpenTargetArgs";
  static constexpr auto fields = std::tuple{field("workspaceId", &OpenTargetArgs::workspace_id),
                                            field("targetId", &OpenTargetArgs::target_id)};
};
}  // namespace zazava::json

namespace zazava::workspaces {

void register_workspace_commands(bridge::CommandRegistry& registry,
                                 std::shared_ptr<Workspaces> workspaces,
                                 std::shared_ptr<ChosenSaveFolders> chosen_save_folders) {
  using bridge::CommandContext;
  using bridge::CommandTask;
  auto ws = workspaces;

  registry.add<AddWorkspaceArgs>(
      "add_workspace",
      [ws](AddWorkspaceArgs args, const CommandContext&) -> CommandTask<WorkspaceInfo> {
        RouteSelection route{args.profile_id, args.supplier_id, args.real_provider_override,
                             std::nullopt};
        co_return co_await ws->add_workspace(std::move(args.path), std::move(args.codex_bin),
                                             std::move(route));
      });
  registry.add<RouteArgs>("connect_workspace",
                          [ws](RouteArgs args, const CommandContext&) -> CommandTask<void> {
                            co_return co_await ws->connect_workspace(args.id, selection(args));
                          });
  registry.add<ReconnectArgs>(
      "reconnect_workspace", [ws](ReconnectArgs args, const CommandContext&) -> CommandTask<void> {
        RouteSelection route{args.profile_id, args.supplier_id, args.real_provider_override,
                             args.session_profile_id};
        co_return co_await ws->reconnect_workspace(args.id, std::move(route),
                                                   args.cancel_thread_id);
      });
  registry.add<RouteArgs>("disconnect_workspace",
                          [ws](RouteArgs args, const CommandContext&) -> CommandTask<void> {
                            co_return co_await ws->disconnect_workspace(args.id, selection(args));
                          });
  registry.add("list_workspaces",
               [ws](const CommandContext&) -> CommandTask<std::vector<WorkspaceInfo>> {
                 co_return ws->list_workspaces();
               });
  registry.add<RenameArgs>(
      "rename_workspace",
      [ws](RenameArgs args, const CommandContext&) -> CommandTask<WorkspaceInfo> {
        co_return co_await ws->rename_workspace(args.workspace_id, args.name);
      });
  registry.add<PinArgs>("set_workspace_pinned",
                        [ws](PinArgs args, const CommandContext&) -> CommandTask<WorkspaceInfo> {
                          co_return co_await ws->set_workspace_pinned(args.workspace_id,
                                                                      args.pinned);
                        });
  registry.add<WorkspaceIdArgs>(
      "remove_workspace", [ws](WorkspaceIdArgs args, const CommandContext&) -> CommandTask<void> {
        co_return co_await ws->remove_workspace(args.workspace_id);
      });
  registry.add<ThreadArgs>(
      "remove_workspace_thread", [ws](ThreadArgs args, const CommandContext&) -> CommandTask<void> {
        co_return co_await ws->remove_workspace_thread(args.workspace_id, args.thread_id);
      });
  registry.add<WorkspaceIdArgs>(
      "scan_workspace_subdirectory_threads",
      [ws](WorkspaceIdArgs args, const CommandContext&) -> CommandTask<WorkspaceThreadScanStart> {
        co_return co_await ws->scan_workspace_subdirectory_threads(args.workspace_id);
      });
  registry.add("get_thread_list_cache",
               [ws](const CommandContext&) -> CommandTask<app_state::ThreadListCacheStore> {
                 co_return co_await ws->get_thread_list_cache();
               });
  registry.add<CacheArgs>(
      "update_thread_list_cache",
      [ws](CacheArgs args, const CommandContext&) -> CommandTask<app_state::ThreadListCacheStore> {
        co_return co_await ws->update_thread_list_cache(std::move(args.store));
      });
  registry.add<WorkspaceIdArgs>(
      "list_workspace_files",
      [ws](WorkspaceIdArgs args, const CommandContext&) -> CommandTask<std::vector<std::string>> {
        auto root = workspace_root(*ws, args.workspace_id);
        if (!root) co_return std::unexpected(std::move(root.error()));
        auto work1 = [root = *root] { return list_workspace_files(root); };
        co_return co_await ws->run_blocking(std::move(work1));
      });
  registry.add<ReadFileArgs>(
      "read_workspace_file",
      [ws](ReadFileArgs args, const CommandContext&) -> CommandTask<WorkspaceFileContent> {
        auto root = workspace_root(*ws, args.workspace_id);
        if (!root) co_return std::unexpected(std::move(root.error()));
        auto read = [root = *root, path = args.path] { return read_workspace_file(root, path); };
        co_return co_await ws->run_blocking(std::move(read));
      });
  registry.add<WorkspaceIdArgs>(
      "workspace_agents_md_exists",
      [ws](WorkspaceIdArgs args, const CommandContext&) -> CommandTask<bool> {
        auto root = workspace_root(*ws, args.workspace_id);
        if (!root) co_return std::unexpected(std::move(root.error()));
        auto work2 = [root = *root] { return workspace_agents_md_exists(root); };
        co_return co_await ws->run_blocking(std::move(work2));
      });
  registry.add<SaveImageArgs>(
      "save_generated_image_artifact",
      [ws, chosen_save_folders](SaveImageArgs args, const CommandContext&) -> CommandTask<void> {
        const ImageArtifactPlaces places = image_places(*ws, *chosen_save_folders);
        auto work3 = [args = std::move(args), places] {
          return save_generated_image_artifact(args.source_path, args.image_data, args.target_path,
                                               places);
        };
        co_return co_await ws->run_blocking(std::move(work3));
      });
  registry.add<WorkspaceIdArgs>(
      "list_open_workspace_targets",
      [ws](WorkspaceIdArgs args, const CommandContext&) -> CommandTask<std::vector<OpenTarget>> {
        auto path = open_target_path(*ws, args.workspace_id);
        if (!path) co_return std::unexpected(std::move(path.error()));
        auto work4 = [] { return cached_open_targets(); };
        co_return co_await ws->run_blocking(std::move(work4));
      });
  registry.add<OpenTargetArgs>(
      "open_workspace_target",
      [ws](OpenTargetArgs args, const CommandContext&) -> CommandTask<void> {
        auto path = open_target_path(*ws, args.workspace_id);
        if (!path) co_return std::unexpected(std::move(path.error()));
        auto work5 = [args = std::move(args), path = *path] {
          return open_workspace_in_target(cached_open_targets(), args.workspace_id, args.target_id,
                                          path);
        };
        co_return co_await ws->run_blocking(std::move(work5));
      });
}

}  // namespace zazava::workspaces
